// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string_view>

/** Deepest element nesting a stored document may have. The tree built from a document is copied,
    written and destroyed by code that recurses once per level, so a limit keeps the stack safe. */
inline constexpr int kMaxElementNesting = 64;

/** Most attributes one element may carry. Properties are added one at a time to a list that is
    searched on every addition, so a hostile element with millions of them would take hours. */
inline constexpr int kMaxAttributesPerElement = 64;

/** Parses UTF-8 bytes from outside the program (a stored state) into a value tree: every element
    becomes a node with its tag as type and its attributes as text properties, in document order,
    as juce::ValueTree::fromXml would build it (attributes named "base64:..." included).

    Built on expat, a streaming parser made for hostile input: it validates UTF-8, needs no
    recursion for nesting and checks well-formedness. Text, comments, CDATA and processing
    instructions are skipped, as the tree keeps none of them. A document type declaration is
    refused: no stored state has one, and it is what entity expansion needs. The document ends
    where its root element closes; whatever follows is not read.

    Returns an invalid tree for anything that is not a well-formed element within the limits above. */
juce::ValueTree readXmlAsValueTree (std::string_view utf8Text);
