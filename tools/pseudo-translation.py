#!/usr/bin/env python3
"""Writes a pseudo-translation of a catalogue: every source text with its letters accented and
40 % longer, placeholders (%1, %n, %Ln), accelerators and markup kept. Rendering the views with
it shows texts that are cut, overlap or leave their window, before a real language does.

    pseudo-translation.py <catalogue.ts> <pseudo.ts>
"""
import math
import re
import sys
import xml.etree.ElementTree as ET

ACCENTED = str.maketrans("aeiouyAEIOUYcnCN", "áéíóúýÁÉÍÓÚÝçñÇÑ")
# Placeholders, markup and entities stay as they are.
KEEP = re.compile(r"(%L?[0-9n]|<[^>]*>|&[a-z]+;)")


def pseudo(text):
    parts = KEEP.split(text)
    out = "".join(p if KEEP.fullmatch(p) else p.translate(ACCENTED) for p in parts)
    visible = sum(len(p) for p in parts if not KEEP.fullmatch(p))
    extra = math.ceil(visible * 0.4)
    return out + ("" if extra == 0 else " " + "~" * max(extra - 1, 0)) if visible else out


def main(source, target):
    tree = ET.parse(source)
    root = tree.getroot()
    root.set("language", "eo")
    for message in root.iter("message"):
        text = message.find("source").text or ""
        translation = message.find("translation")
        for child in list(translation):
            translation.remove(child)
        translation.attrib.pop("type", None)
        if message.get("numerus") == "yes":
            translation.text = None
            for _ in range(2):
                ET.SubElement(translation, "numerusform").text = pseudo(text)
        else:
            translation.text = pseudo(text)
    tree.write(target, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
