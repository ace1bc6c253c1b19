"""write-zip.py ZIP FOLDER EPOCH: writes ZIP afresh from the files under FOLDER
(entry names relative to it), with nothing of the machine or the moment in it:
the files in the byte order of their names, no folder entries, every entry at
EPOCH (seconds since 1970, UTC; a zip holds no time before 1980), mode 0755 for
a file its owner may run and 0644 for the rest, and no extra fields (the
archive writer of cmake -E tar stores each file's access and change times)."""
import os
import sys
import time
import zipfile


def main():
    target, folder, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    names = []
    for root, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            names.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    if not names:
        sys.exit("write-zip: no file under " + folder)
    names.sort(key=lambda n: n.encode("utf-8"))
    partial = target + ".partial"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name in names:
            path = os.path.join(folder, name)
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.create_system = 3
            mode = 0o755 if os.stat(path).st_mode & 0o100 else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                archive.writestr(entry, source.read(), compresslevel=9)
    os.replace(partial, target)


if __name__ == "__main__":
    main()
