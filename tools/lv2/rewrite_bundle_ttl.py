#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Brings the Turtle that JUCE 7's LV2 client writes into a bundle in line with the LV2 schema.

    rewrite_bundle_ttl.py <bundle directory or a file inside it>

Runs after JUCE's helper has written dsp.ttl and ui.ttl (a POST_BUILD step of the LV2 target) and
works on the text as JUCE writes it. Every edit is idempotent, so running it twice changes
nothing, and it leaves alone whatever it does not recognise, manifest.ttl included: later build
steps may add presets there. An edit whose JUCE text is neither found nor already rewritten stops
the build, so that a JUCE update cannot quietly bring the schema errors back.

What changes, and why (lv2_validate names each as an error otherwise):
  dsp.ttl  the plug-in is also typed doap:Project, the domain of doap:maintainer and doap:release;
           the maintainer's empty foaf:mbox <> (the file's own address) goes;
           a switch parameter says it is a toggle the way LV2 has for parameters, rdfs:range
           atom:Bool, instead of lv2:portProperty lv2:toggled, which only ports may carry;
           the state properties that presets and stored sessions use are defined and labelled.
  ui.ttl   ui:noUserResize leaves lv2:extensionData (it is a feature, not extension data);
           opts:interface leaves lv2:optionalFeature (it is extension data, listed there already).

Kept on purpose: lv2:portProperty lv2:enumeration on the switch parameters. LV2 has no
enumeration hint for parameters, and hosts built on JUCE need it to map the scale points' labels
("On", "Off") to values; lv2_validate reports it as "Subject not in domain lv2:Port".
"""

import pathlib
import re
import sys


class RewriteError(Exception):
    pass


def require(condition, message):
    if not condition:
        raise RewriteError(message)


def type_plugin_as_project(text):
    plain, typed = "\ta lv2:Plugin ;\n", "\ta lv2:Plugin , doap:Project ;\n"
    if typed in text:
        return text
    require(text.count(plain) == 1, "dsp.ttl: no single 'a lv2:Plugin' statement to extend")
    return text.replace(plain, typed)


def drop_empty_mailbox(text):
    return text.replace("\t\tfoaf:mbox <> ;\n", "")


def parameter_blocks(text):
    """Splits dsp.ttl into its blank-line separated statements; yields (index, is_parameter)."""
    blocks = text.split("\n\n")
    return blocks, [i for i, b in enumerate(blocks) if re.match(r"plug:\S+\n\ta lv2:Parameter ;", b)]


def declare_switches_as_bool(text):
    blocks, parameters = parameter_blocks(text)
    require(parameters, "dsp.ttl: no lv2:Parameter statements found")

    for i in parameters:
        block = blocks[i]
        if "lv2:toggled" not in block:
            continue
        require("\trdfs:range atom:Float ;\n" in block, "dsp.ttl: toggled parameter without atom:Float range")
        block = block.replace("\trdfs:range atom:Float ;\n", "\trdfs:range atom:Bool ;\n")
        block = block.replace("\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n",
                              "\tlv2:portProperty lv2:enumeration ;\n")
        require("lv2:toggled" not in block, "dsp.ttl: unexpected form of lv2:toggled on a parameter")
        blocks[i] = block

    return "\n\n".join(blocks)


STATE_PROPERTIES = {
    "Program": ('"Program"', '"Index of the program that a preset selects."', "xsd:int"),
    "StateString": ('"State"', '"The plug-in\'s stored state, base64-encoded."', "xsd:string"),
}


def define_state_properties(text):
    require(text.endswith("\n"), "dsp.ttl: does not end with a line break")
    for name, (label, comment, value_range) in STATE_PROPERTIES.items():
        head = "plug:%s\n\ta rdf:Property ;\n" % name
        if head in text:
            continue
        text += "\n%s\trdfs:label %s ;\n\trdfs:comment %s ;\n\trdfs:range %s .\n" % (head, label, comment, value_range)
    return text


def remove_list_item(text, predicate, item, file_name):
    """Removes one object from a JUCE-style list: a predicate line, then one object per line, each
    followed by ',' except the last, which ends the list with ';' or '.'."""
    match = re.search(r"\t%s\n((?:\t\t[^\n]+\n)+)" % re.escape(predicate), text)
    require(match is not None, "%s: no %s list" % (file_name, predicate))

    lines = match.group(1).splitlines()
    entries = [line.strip().rstrip(",;.").strip() for line in lines]
    if item not in entries:
        return text
    require(len(entries) > 1, "%s: %s would be left empty" % (file_name, predicate))

    terminator = lines[-1].rstrip()[-1]
    kept = [e for e in entries if e != item]
    rebuilt = "".join("\t\t%s %s\n" % (e, "," if n + 1 < len(kept) else terminator) for n, e in enumerate(kept))
    return text[:match.start(1)] + rebuilt + text[match.end(1):]


def drop_no_user_resize_from_extension_data(text):
    return remove_list_item(text, "lv2:extensionData", "ui:noUserResize", "ui.ttl")


def drop_options_interface_from_features(text):
    return remove_list_item(text, "lv2:optionalFeature", "opts:interface", "ui.ttl")


EDITS = {
    "dsp.ttl": [type_plugin_as_project, drop_empty_mailbox, declare_switches_as_bool, define_state_properties],
    "ui.ttl": [drop_no_user_resize_from_extension_data, drop_options_interface_from_features],
}


def rewrite_bundle(bundle):
    for file_name, edits in EDITS.items():
        path = bundle / file_name
        require(path.is_file(), "%s: missing" % path)
        original = path.read_text(encoding="utf-8")
        text = original
        for edit in edits:
            text = edit(text)
        if text != original:
            path.write_text(text, encoding="utf-8")


def main(argv):
    if len(argv) != 2:
        print(__doc__.splitlines()[2].strip(), file=sys.stderr)
        return 2

    bundle = pathlib.Path(argv[1])
    if not bundle.is_dir():
        bundle = bundle.parent

    try:
        rewrite_bundle(bundle)
    except RewriteError as error:
        print("rewrite_bundle_ttl: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
