#include "core/StoredState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
const juce::Identifier kIdProperty { "id" };
const juce::Identifier kValueProperty { "value" };
const juce::Identifier kParamType { "PARAM" };

// A real state nests two levels deep. JUCE's XML reader recurses once per level, so a hostile block
// nested a hundred thousand levels deep would overflow the host's stack before the reader could fail.
constexpr int kMaxElementNesting = 64;

constexpr juce::uint32 kStateMagic = 0x21324356; // "VC2!", as AudioProcessor::copyXmlToBinary writes it

//==============================================================================
/** The XML text of a state block exactly as AudioProcessor::getXmlFromBinary would read it: the
    length field is trusted only up to the end of the block, and the text stops at a zero byte.
    Empty when the block has no document. */
std::string_view documentText (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kStateMagic)
        return {};

    const auto declared = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (declared <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = static_cast<size_t> (std::min (sizeInBytes - 8, declared));
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    return { text, zero != nullptr ? static_cast<size_t> (zero - text) : available };
}

/** JUCE's UTF-8 reader steps over as many bytes as a lead byte announces without looking for the
    end of the text, so a cut or malformed sequence lets the XML reader run past the end of the
    block. Only well-formed sequences get through; what JUCE itself writes is plain ASCII. */
bool isWellFormedUtf8 (std::string_view text) noexcept
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        size_t continuations = 0;
        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            continuations = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            continuations = 3;
        else if (lead >= 0x80)
            return false;

        if (continuations > text.size() - i - 1)
            return false;
        for (size_t k = 1; k <= continuations; ++k)
            if ((static_cast<unsigned char> (text[i + k]) & 0xc0) != 0x80)
                return false;
        i += continuations + 1;
    }
    return true;
}

bool isXmlSpace (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

bool isXmlNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

/** A forward-only reader over the document text. Every read either consumes what it expects and
    returns true, or returns false and leaves the reader somewhere unspecified. */
struct XmlCursor
{
    std::string_view rest;

    bool atEnd() const noexcept { return rest.empty(); }
    char peek (size_t ahead = 0) const noexcept { return ahead < rest.size() ? rest[ahead] : '\0'; }
    bool startsWith (std::string_view prefix) const noexcept { return rest.substr (0, prefix.size()) == prefix; }
    void advance (size_t n = 1) noexcept { rest.remove_prefix (std::min (n, rest.size())); }

    bool skipPast (std::string_view opening, std::string_view closing) noexcept
    {
        advance (opening.size());
        const auto at = rest.find (closing);
        if (at == std::string_view::npos)
            return false;
        advance (at + closing.size());
        return true;
    }

    void skipSpace() noexcept
    {
        while (isXmlSpace (peek()))
            advance();
    }

    bool readName() noexcept
    {
        size_t n = 0;
        while (isXmlNameChar (peek (n)))
            ++n;
        advance (n);
        return n > 0;
    }

    /** One to maxDigits digits and the closing ';'. */
    bool readCharacterCode (bool hex, size_t maxDigits) noexcept
    {
        auto isDigit = [hex] (char c)
        {
            return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        };

        size_t n = 0;
        while (n < maxDigits && isDigit (peek (n)))
            ++n;
        if (n == 0 || peek (n) != ';')
            return false;
        advance (n + 1);
        return true;
    }

    bool startsWithIgnoringCase (std::string_view prefix) const noexcept
    {
        if (rest.size() < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (rest[i])) != static_cast<juce::juce_wchar> (prefix[i]))
                return false;
        return true;
    }

    /** Only the escapes that JUCE writes. The reader would take any other "&...;" as an entity
        name, and one that starts with '<' it parses again as elements, out of our sight. */
    bool readEntity() noexcept
    {
        advance(); // '&'
        for (const std::string_view named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (named))
            {
                advance (named.size());
                return true;
            }
        }
        if (peek() != '#')
            return false;
        if (peek (1) == 'x' || peek (1) == 'X')
        {
            advance (2);
            return readCharacterCode (true, 8);
        }
        advance();
        return readCharacterCode (false, 12);
    }

    bool readQuoted() noexcept
    {
        const char quote = peek();
        advance();
        while (! atEnd() && peek() != quote)
        {
            if (peek() != '&')
                advance();
            else if (! readEntity())
                return false;
        }
        if (atEnd())
            return false;
        advance();
        return true;
    }

    bool readAttribute() noexcept
    {
        if (! readName())
            return false;
        skipSpace();
        if (peek() != '=')
            return false;
        advance();
        skipSpace();
        return (peek() == '"' || peek() == '\'') && readQuoted();
    }

    /** "<name attr='v' ...>" or "<name .../>"; sets selfClosing for the latter. */
    bool readOpenTag (bool& selfClosing) noexcept
    {
        advance(); // '<'
        if (! readName())
            return false;

        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                advance (2);
                selfClosing = true;
                return true;
            }
            if (peek() == '>')
            {
                advance();
                selfClosing = false;
                return true;
            }
            if (! readAttribute())
                return false;
        }
    }

    bool readCloseTag() noexcept
    {
        advance (2); // "</"
        if (! readName())
            return false;
        skipSpace();
        if (peek() != '>')
            return false;
        advance();
        return true;
    }
};

/** Walks the document without recursion, in the plain subset of XML that JUCE writes (elements,
    quoted attributes, text, the standard escapes, comments, CDATA, processing instructions before
    the root), and says whether it stays within that subset and kMaxElementNesting levels. Within
    the subset JUCE's reader sees the same elements, so it can recurse no deeper than counted here.
    Anything else, such as a DOCTYPE with entity definitions, is refused: no valid state has it. */
bool isPlainShallowXml (std::string_view text)
{
    XmlCursor cursor { text };
    int depth = 0;

    while (! cursor.atEnd())
    {
        if (cursor.peek() == '&')
        {
            if (! cursor.readEntity())
                return false;
            continue;
        }
        if (cursor.peek() != '<')
        {
            cursor.advance();
            continue;
        }

        if (cursor.startsWith ("<!--"))
        {
            if (! cursor.skipPast ("<!--", "-->"))
                return false;
        }
        else if (cursor.startsWith ("<![CDATA["))
        {
            if (! cursor.skipPast ("<![CDATA[", "]]>"))
                return false;
        }
        else if (cursor.startsWith ("<?"))
        {
            // Inside an element JUCE's reader loops for ever on a processing instruction that is
            // followed by text: it skips the instruction, sees text and rolls back to before it.
            if (depth > 0 || ! cursor.skipPast ("<?", "?>"))
                return false;
        }
        else if (cursor.peek (1) == '!')
        {
            return false;
        }
        else if (cursor.peek (1) == '/')
        {
            if (! cursor.readCloseTag())
                return false;
            if (--depth <= 0)
                return true; // the reader stops after the root element
        }
        else
        {
            bool selfClosing = false;
            if (! cursor.readOpenTag (selfClosing) || depth + 1 > kMaxElementNesting)
                return false;
            if (! selfClosing)
                ++depth;
            else if (depth == 0)
                return true;
        }
    }

    return true; // unterminated: the reader fails on it, having gone no deeper than counted
}

//==============================================================================
bool hasChildFor (const juce::ValueTree& tree, const juce::String& paramId)
{
    return tree.getChildWithProperty (kIdProperty, paramId).isValid();
}

juce::StringArray parameterIdsInIdentifierOrder (juce::AudioProcessorValueTreeState& apvts)
{
    juce::StringArray ids;
    for (auto* parameter : apvts.processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);

    // Plain character-code order, as the tree orders its children when it is first built.
    std::sort (ids.begin(), ids.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    return ids;
}

/** The tree would otherwise reset a parameter without a child to its default: give it a child
    that carries the value it has now. */
void appendChildrenForMissingParameters (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree& newState)
{
    for (const auto& paramId : parameterIdsInIdentifierOrder (apvts))
    {
        if (hasChildFor (newState, paramId))
            continue;

        auto* parameter = apvts.getParameter (paramId);
        juce::ValueTree child (kParamType);
        child.setProperty (kIdProperty, paramId, nullptr);
        child.setProperty (kValueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        newState.appendChild (child, nullptr);
    }
}
/** JUCE reads text such as "nan" or "nan0.0" as a number that is not one and would hand it to the
    parameter as it is, leaving it NaN. Such a value reads as 0, like any other text that is not a
    number, and is then limited to the parameter's range. */
void zeroValuesThatAreNotNumbers (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree& newState)
{
    for (auto child : newState)
    {
        const bool drivesParameter = apvts.getParameter (child.getProperty (kIdProperty).toString()) != nullptr;
        if (drivesParameter && child.hasProperty (kValueProperty)
            && std::isnan (static_cast<float> (child.getProperty (kValueProperty))))
            child.setProperty (kValueProperty, 0.0, nullptr);
    }
}
} // namespace

void saveParameterState (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void restoreParameterState (juce::AudioProcessorValueTreeState& apvts, const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;

    const auto text = documentText (data, sizeInBytes);
    if (! isWellFormedUtf8 (text) || ! isPlainShallowXml (text))
        return;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    if (! newState.isValid())
        return;

    zeroValuesThatAreNotNumbers (apvts, newState);
    appendChildrenForMissingParameters (apvts, newState);
    apvts.replaceState (newState);
}
