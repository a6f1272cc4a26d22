#!/usr/bin/env python3
"""Random templates and rows through kivoconv both ways, held to python's csv.

Usage: csv_round_trip.py KIVOCONV KIVOCHECK [ROUNDS]   (runs in a temporary folder)

Each round draws a template of a record line and up to three labelled lines
(some repeatable) and rows of cells made of the characters that matter:
quotes, commas, CR, LF, blanks, TAB, empty cells, characters whose second
byte is 0x5C or 0x7C, a mark, an equals sign. Python's csv module writes
them (LF or CR LF after rows, now and then a BOM); then:
  - kivoconv --from-csv --template T accepts the file exactly when the rules
    of a cell that comes back (modelled here) accept every row, and writes
    nothing otherwise;
  - kivocheck reports nothing about what it wrote;
  - kivoconv --to-csv --template T of that gives back every cell (read with
    python's csv module), and its bytes are what python's csv.writer writes
    for those cells, with CR LF;
  - --to-csv then --from-csv gives the KIVO file back byte for byte;
  - the same through --to-tsv/--from-tsv --escape;
  - records changed so that they no longer match T are warned of, each at
    its line, and the others are not.
Exits 1 with a description of the first difference.
"""
import csv
import io
import os
import random
import subprocess
import sys
import tempfile

PIECES = ["a", "b", "x", " ", "\t", ",", '"', "\r", "\n", "\r\n", "ソ", "表", "ポ", "=", "@", "\\",
          "書", "ｶﾅ", "-", "''"]
LABELS = ["ﾖﾐ", "出版", "注記", "L1", "ソ", "x"]


def draw_text(rng, most):
    return "".join(rng.choice(PIECES) for _ in range(rng.randint(0, most)))


def draw_template(rng):
    lines = []
    name = 0
    record = []
    for _ in range(rng.randint(1, 3)):
        record.append("n%d" % name)
        name += 1
    lines.append(("", record, False))
    for label in rng.sample(LABELS, rng.randint(0, 3)):
        repeatable = rng.random() < 0.35
        names = []
        for _ in range(1 if repeatable else rng.randint(1, 2)):
            names.append("n%d" % name)
            name += 1
        lines.append((label, names, repeatable))
    return lines


def template_text(lines):
    out = []
    for label, names, repeatable in lines:
        ph = " ".join("{%s%s}" % (n, "*" if repeatable else "") for n in names)
        out.append((label + " " + ph) if label else ph)
    return "\n".join(out) + "\n"


def names_of(lines):
    return [n for _, names, _ in lines for n in names]


def cell_ok(lines, cells):
    """The rules of a cell that comes back, for the default separator."""
    i = 0
    for index, (label, names, repeatable) in enumerate(lines):
        mine = cells[i:i + len(names)]
        i += len(names)
        if repeatable:
            c = mine[0]
            if "\r" in c:
                return False
            if c == "":
                continue
            for v in c.split("\n"):
                if v == "" or v[0] in " \t":
                    return False
            continue
        for k, c in enumerate(mine):
            last = k == len(mine) - 1
            if "\r" in c or "\n" in c:
                return False
            if not last and (" " in c or "\t" in c):
                return False
            if last and c and c[0] in " \t" and (index > 0 or k > 0):
                return False
            if c == "" and any(mine[k + 1:]):
                return False
    return True


def draw_cells(rng, lines):
    cells = []
    for _, names, repeatable in lines:
        for _ in names:
            if rng.random() < 0.3:
                cells.append("")
                continue
            c = draw_text(rng, 3)
            if repeatable and rng.random() < 0.5:
                c += "\n" + draw_text(rng, 3)
            # Mostly cells that come back, so that most rounds get through.
            if rng.random() < 0.85:
                c = c.replace("\r", "").replace("\n", "").strip(" \t")
                if not repeatable:
                    c = c.replace(" ", "").replace("\t", "")
            cells.append(c)
    return cells


def kivo_lines(lines, cells):
    """The record that --from-csv writes, as text lines (line 1 with the mark)."""
    out = []
    i = 0
    for label, names, repeatable in lines:
        mine = cells[i:i + len(names)]
        i += len(names)
        if repeatable:
            if mine[0]:
                out.extend(label + " " + v for v in mine[0].split("\n"))
            continue
        while mine and mine[-1] == "":
            mine = mine[:-1]
        if not label:
            out.append("@" + " ".join(mine))
        elif mine:
            out.append(label + " " + " ".join(mine))
    return out


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, capture_output=True)


def csv_bytes(rows):
    s = io.StringIO(newline="")
    csv.writer(s, lineterminator="\r\n").writerows(rows)
    return s.getvalue().encode("utf-8")


def tsv_bytes(rows):
    def esc(c):
        return (c.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
                .replace("\r", "\\r"))
    return "".join("\t".join(esc(c) for c in r) + "\n" for r in rows).encode("utf-8")


def fail(what, **details):
    print("FAIL:", what)
    for k, v in details.items():
        print("  %s: %r" % (k, v))
    sys.exit(1)


def one_round(rng, conv, check, folder, round_no):
    lines = draw_template(rng)
    names = names_of(lines)
    with open(os.path.join(folder, "t.txt"), "w", encoding="utf-8") as f:
        f.write(template_text(lines))
    rows = [draw_cells(rng, lines) for _ in range(rng.randint(1, 6))]
    s = io.StringIO(newline="")
    csv.writer(s, lineterminator=rng.choice(["\r\n", "\n"])).writerows([names] + rows)
    data = s.getvalue().encode("utf-8")
    if rng.random() < 0.3:
        data = b"\xef\xbb\xbf" + data
    with open(os.path.join(folder, "in.csv"), "wb") as f:
        f.write(data)
    for stale in ("k.txt", "back.txt"):
        if os.path.exists(os.path.join(folder, stale)):
            os.remove(os.path.join(folder, stale))
    r = run([conv, "--from-csv", "--template", "t.txt", "-o", "k.txt", "in.csv"], folder)
    accept = all(cell_ok(lines, c) for c in rows)
    if (r.returncode == 0) != accept:
        fail("accepted or refused against the rules", round=round_no, template=template_text(lines),
             rows=rows, status=r.returncode, err=r.stderr.decode("cp932", "replace"))
    if not accept:
        if r.stdout or os.path.exists(os.path.join(folder, "k.txt")):
            fail("a refused import wrote something", round=round_no)
        return
    kivo = open(os.path.join(folder, "k.txt"), "rb").read()
    want = "".join(l + "\r\n" for c in rows for l in kivo_lines(lines, c)).encode("cp932")
    if kivo != want:
        fail("the KIVO file", round=round_no, template=template_text(lines), rows=rows, got=kivo,
             want=want)
    c = run([check, "k.txt"], folder)
    if c.returncode != 0 or c.stdout or c.stderr:
        fail("kivocheck finds fault with an import", round=round_no, out=c.stdout + c.stderr)
    for tsv in (False, True):
        to = ["--to-tsv", "--escape"] if tsv else ["--to-csv"]
        back_opt = ["--from-tsv", "--escape"] if tsv else ["--from-csv"]
        e = run([conv] + to + ["--template", "t.txt", "k.txt"], folder)
        if e.returncode != 0 or e.stderr:
            fail("the export", round=round_no, tsv=tsv, err=e.stderr.decode("cp932", "replace"))
        want_bytes = (tsv_bytes if tsv else csv_bytes)([names] + rows)
        if e.stdout != want_bytes:
            fail("export bytes against python's writer", round=round_no, tsv=tsv, got=e.stdout,
                 want=want_bytes)
        if not tsv:
            got_rows = list(csv.reader(io.StringIO(e.stdout.decode("utf-8"), newline="")))
            if got_rows != [names] + rows:
                fail("cells read back by python's csv", round=round_no, got=got_rows,
                     want=[names] + rows)
        with open(os.path.join(folder, "back.csv"), "wb") as f:
            f.write(e.stdout)
        b = run([conv] + back_opt + ["--template", "t.txt", "back.csv"], folder)
        if b.returncode != 0 or b.stdout != kivo:
            fail("the KIVO file back from its export", round=round_no, tsv=tsv, got=b.stdout,
                 want=kivo, err=b.stderr.decode("cp932", "replace"))
    # Records changed so that they no longer match the template.
    records = [kivo_lines(lines, c) for c in rows]
    changed = set()
    for n, rec in enumerate(records):
        if rng.random() < 0.4:
            continue
        kind = rng.randrange(4)
        if kind == 0:
            rec.append("")  # an empty line
        elif kind == 1:
            rec.append("zz only")  # a label the template does not know
        elif kind == 2:
            rec.append(" lead")  # begins with a blank
        else:
            # Trailing blanks: the last cell keeps them when the record line
            # has it (a single cell is the whole line); else they start no
            # field and do not come back.
            rec[0] = rec[0] + "  "
            if len(lines[0][1]) == 1 or all(rows[n][:len(lines[0][1])]):
                continue
        changed.add(n)
    text = "".join(l + "\r\n" for rec in records for l in rec).encode("cp932")
    with open(os.path.join(folder, "m.txt"), "wb") as f:
        f.write(text)
    e = run([conv, "--to-csv", "--template", "t.txt", "m.txt"], folder)
    line = 1
    want_err = b""
    for n, rec in enumerate(records):
        if n in changed:
            want_err += ("M.TXT:%d:1: warning: " % line).encode() + \
                "このレコードはテンプレートと合いません (CSV から戻すと同じになりません)\n".encode("cp932")
        line += len(rec)
    if e.returncode != 0 or e.stderr != want_err:
        fail("the warnings of records that do not match", round=round_no, got=e.stderr,
             want=want_err, records=records)


def main():
    conv, check = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    rng = random.Random(20261231)
    with tempfile.TemporaryDirectory() as folder:
        for n in range(rounds):
            one_round(rng, conv, check, folder, n)
    print("ok: %d rounds" % rounds)


if __name__ == "__main__":
    main()
