# random_sources.py - the random sources and the file-id mask that compare_builds.py,
# decompile_check.py and sysop_slips.py share, so that they change sources alike.


def split_fuzz_input(data):
    """A fuzz seed's files: ZQK.CNF, then up to seven includes after "#file" lines."""
    parts = data.split(b"\n#file\n")
    files = {"ZQK.CNF": parts[0]}
    for i, part in enumerate(parts[1:8], 1):
        files["INC%d.CNF" % i] = part
    return files


def mutate_source(text, rng):
    """text with one to four of its lines deleted, doubled, or replaced by a nearby shape."""
    lines = text.split(b"\n")
    for _ in range(rng.randint(1, 4)):
        if not lines:
            lines.append(b"")
        i = rng.randrange(len(lines))
        choice = rng.randrange(8)
        if choice == 0:
            del lines[i]
        elif choice == 1:
            lines.insert(i, lines[rng.randrange(len(lines))])
        elif choice == 2:
            lines[i] = str(rng.choice([0, 1, 2, 19, 20, 21, 90, 91, 99, 100, 255, 256, 258, 299,
                                       300, 32767, 32768, 65535, 70000, -1, -5])).encode()
        elif choice == 3:
            lines[i] = b"------"
        elif choice == 4:
            lines[i] = bytes(rng.randrange(1, 256) for _ in range(rng.randrange(12)))
            # Never a name from the root or a drive: a data file there would land outside
            # the scratch folder, where the next build's run finds it.
            if lines[i][:1] in (b"/", b"\\") or lines[i][1:2] == b":":
                lines[i] = b"_" + lines[i][1:]
        elif choice == 5:
            lines[i] = lines[i] + b" " + rng.choice([b"Y", b"N", b"@", b"$", b"&", b"|x", b"\"q r\""])
        elif choice == 6:
            lines[i] = lines[i][: rng.randrange(len(lines[i]) + 1)]
        else:
            lines[i] = rng.choice([b"ABCDEFGH", b"gbr", b"y", b"3 y", b"7 Hello", b"1 1 1200 E 3 D 0"])
    return b"\n".join(lines)


def without_file_ids(data):
    """A ZQKCNF.BIN with the eleven file ids, which come from the clock, zeroed."""
    data = bytearray(data)
    for k in range(11):
        at = 651 + 7 * k + 2
        data[at:at + 4] = b"\0\0\0\0"
    return bytes(data)
