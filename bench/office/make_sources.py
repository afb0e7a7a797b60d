#!/usr/bin/env python3
"""bench/office/make_sources.py TEXT_FOLDER OUT_FOLDER

Turns each plain text file into three hand-made flat OpenDocument files that LibreOffice then
saves in the formats under test: a text document (.fodt: headings, paragraphs, lists, tables),
a workbook (.fods: one word or number per cell, two sheets) and a presentation (.fodp: slides
with a title, a list and speaker notes; tokens longer than 20 characters are split, since a
slide clips them).
"""
import os
import re
import sys
from xml.sax.saxutils import escape

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2"')
# Characters XML 1.0 does not allow.
BAD = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]")


def clean(s):
    return escape(BAD.sub(" ", s))


def paragraphs(text):
    return [clean(" ".join(p.split())) for p in re.split(r"\n\s*\n", text) if p.strip()]


def text_document(paras):
    body = []
    for i, p in enumerate(paras):
        if i % 12 == 0:
            body.append('<text:h text:outline-level="1">%s</text:h>' % p[:80])
        elif i % 7 == 0:
            items = "".join("<text:list-item><text:p>%s</text:p></text:list-item>" % s
                            for s in p.split(". ") if s)
            body.append("<text:list>%s</text:list>" % items)
        elif i % 9 == 0:
            half = len(p) // 2
            body.append('<table:table table:name="T%d"><table:table-column table:number-columns-repeated="2"/>'
                        "<table:table-row><table:table-cell><text:p>%s</text:p></table:table-cell>"
                        "<table:table-cell><text:p>%s</text:p></table:table-cell></table:table-row>"
                        "</table:table>" % (i, p[:half].rsplit(" ", 1)[0], p[half:].split(" ", 1)[-1]))
        else:
            body.append("<text:p>%s</text:p>" % p)
    return ('<?xml version="1.0" encoding="UTF-8"?><office:document %s '
            'office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>%s'
            "</office:text></office:body></office:document>" % (NS, "\n".join(body)))


def workbook(words):
    sheets = []
    for name, part in (("Words", words[: len(words) // 2]), ("More", words[len(words) // 2:])):
        rows = []
        for r in range(0, len(part), 10):
            cells = []
            for w in part[r:r + 10]:
                if w.isdigit() and len(w) < 10:
                    cells.append('<table:table-cell office:value-type="float" office:value="%s">'
                                 "<text:p>%s</text:p></table:table-cell>" % (w, w))
                else:
                    cells.append('<table:table-cell office:value-type="string"><text:p>%s</text:p>'
                                 "</table:table-cell>" % clean(w))
            rows.append("<table:table-row>%s</table:table-row>" % "".join(cells))
        sheets.append('<table:table table:name="%s">%s</table:table>' % (name, "".join(rows)))
    return ('<?xml version="1.0" encoding="UTF-8"?><office:document %s '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body>'
            "<office:spreadsheet>%s</office:spreadsheet></office:body></office:document>"
            % (NS, "".join(sheets)))


def frame(cls, y, w, h, inner):
    return ('<draw:frame presentation:class="%s" svg:x="1cm" svg:y="%scm" svg:width="%scm" '
            'svg:height="%scm"><draw:text-box>%s</draw:text-box></draw:frame>' % (cls, y, w, h, inner))


def short_tokens(p, longest=20):
    # A token wider than its box is clipped at the box's edge in LibreOffice's own rendering,
    # the reference here; prose has no such tokens, LaTeX sources do.
    return " ".join(t[i:i + longest] for t in p.split() for i in range(0, len(t), longest))


def presentation(paras):
    paras = [short_tokens(p) for p in paras]
    pages = []
    for n, start in enumerate(range(0, min(len(paras), 120), 4)):
        chunk = paras[start:start + 4]
        title = " ".join(chunk[0].split()[:6])
        items = "".join("<text:list-item><text:p>%s</text:p></text:list-item>"
                        % " ".join(p.split()[:25]) for p in chunk[1:3])
        notes = "".join("<text:p>%s</text:p>" % " ".join(p.split()[:40]) for p in chunk[3:])
        pages.append('<draw:page draw:name="p%d" draw:master-page-name="Default">%s%s'
                     "<presentation:notes>%s</presentation:notes></draw:page>"
                     % (n, frame("title", 1, 24, 3, "<text:p>%s</text:p>" % title),
                        frame("outline", 5, 24, 12, "<text:list>%s</text:list>" % items),
                        frame("notes", 14, 17, 10, notes)))
    return ('<?xml version="1.0" encoding="UTF-8"?><office:document %s '
            'office:mimetype="application/vnd.oasis.opendocument.presentation"><office:styles/>'
            '<office:master-styles><style:master-page style:name="Default"/></office:master-styles>'
            "<office:body><office:presentation>%s</office:presentation></office:body></office:document>"
            % (NS, "".join(pages)))


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if not name.endswith(".txt"):
            continue
        with open(os.path.join(source, name), encoding="utf-8", errors="replace") as f:
            text = f.read()
        paras = paragraphs(text)
        if len(paras) < 4:
            continue
        base = os.path.join(out, name[:-4])
        with open(base + ".fodt", "w", encoding="utf-8") as f:
            f.write(text_document(paras))
        with open(base + ".fods", "w", encoding="utf-8") as f:
            f.write(workbook(re.findall(r"\w+", text)[:3000]))
        with open(base + ".fodp", "w", encoding="utf-8") as f:
            f.write(presentation(paras))


if __name__ == "__main__":
    main()
