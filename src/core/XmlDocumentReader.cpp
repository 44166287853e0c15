// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/XmlDocumentReader.h"

#include <expat.h>

#include <limits>
#include <memory>
#include <vector>

namespace
{
/** As juce::NamedValueSet::setFromXmlAttributes reads an attribute: one named "base64:x" whose
    value decodes becomes the binary property x. */
void setAttribute (juce::ValueTree& node, const juce::String& name, const juce::String& value)
{
    // An attribute named "base64:gain" whose value decodes becomes the binary property "gain",
    // which is the name without its seven-character prefix. If decoding fails, the attribute is
    // kept as text under its full name.
    if (name.startsWith ("base64:"))
    {
        juce::MemoryBlock data;
        if (data.fromBase64Encoding (value))
        {
            node.setProperty (name.substring (7), juce::var (data), nullptr);
            return;
        }
    }
    node.setProperty (name, value, nullptr);
}

/** Builds the tree from expat's element events. */
class TreeBuilder
{
public:
    // The builder keeps the parser so that its handlers can halt parsing once the root closes or a
    // limit is broken.
    explicit TreeBuilder (XML_Parser parserToStop) : parser (parserToStop) {}

    juce::ValueTree takeRoot()
    {
        // A tree is returned only when the root element closed and nothing was refused. A
        // truncated document, a refused one, or one with no element gives an invalid tree.
        return rootClosed && ! refused ? root : juce::ValueTree();
    }

    static void XMLCALL onStart (void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*> (self)->open (name, attributes);
    }

    static void XMLCALL onEnd (void* self, const XML_Char*)
    {
        static_cast<TreeBuilder*> (self)->close();
    }

    // Any document type declaration refuses the whole document, before anything it declares can be
    // used.
    static void XMLCALL onDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (self)->refuse();
    }

private:
    bool stopped() const noexcept { return refused || rootClosed; }

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    void open (const XML_Char* name, const XML_Char** attributes)
    {
        // After a stop, any events expat still delivers are ignored, so nothing after the root or
        // after a refusal reaches the tree.
        if (stopped())
            return;
        // path holds the currently open elements, from the root down. With 64 already open, a 65th
        // nested start refuses the document.
        if (static_cast<int> (path.size()) >= kMaxElementNesting)
        {
            refuse();
            return;
        }

        juce::ValueTree node { juce::Identifier (juce::String::fromUTF8 (name)) };
        int count = 0;
        // expat passes attributes as a null-terminated array of name and value pairs, hence the
        // step of two.
        for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2)
        {
            if (++count > kMaxAttributesPerElement)
            {
                refuse();
                return;
            }
            setAttribute (node, juce::String::fromUTF8 (pair[0]), juce::String::fromUTF8 (pair[1]));
        }

        // The first element becomes the root, and each later one is appended to the innermost open
        // element, which keeps document order.
        if (path.empty())
            root = node;
        else
            path.back().appendChild (node, nullptr);
        path.push_back (node);
    }

    void close()
    {
        if (stopped())
            return;
        // Popping the root leaves path empty. That marks the document complete and stops expat, so
        // bytes after the root are never parsed.
        path.pop_back();
        if (path.empty())
        {
            rootClosed = true;
            XML_StopParser (parser, XML_FALSE);
        }
    }

    XML_Parser parser;
    juce::ValueTree root;
    std::vector<juce::ValueTree> path;
    bool rootClosed = false;
    bool refused = false;
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
};
} // namespace

juce::ValueTree readXmlAsValueTree (std::string_view utf8Text)
{
    // The encoding given here overrides any declaration in the document: states are always UTF-8.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    // XML_Parse takes its length as an int, so longer text is rejected rather than cut short.
    if (parser == nullptr || utf8Text.size() > static_cast<size_t> (std::numeric_limits<int>::max()))
        return {};

    TreeBuilder builder (parser.get());
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), &TreeBuilder::onStart, &TreeBuilder::onEnd);
    XML_SetStartDoctypeDeclHandler (parser.get(), &TreeBuilder::onDoctype);

    // The builder stops the parser once the root closes, so the status alone says nothing.
    XML_Parse (parser.get(), utf8Text.data(), static_cast<int> (utf8Text.size()), XML_TRUE);
    // The result depends only on what the builder saw, not on XML_Parse's status, which also
    // reports the builder's own stops.
    return builder.takeRoot();
}
