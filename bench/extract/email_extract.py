#!/usr/bin/python3
"""The peer of extract_from_mht: Python's email package parses ARCHIVE and writes
the decoded payload of every base64 part into OUT, as NAME_N.EXT."""
import email
import email.policy
import os
import sys

archive, out = sys.argv[1], sys.argv[2]
with open(archive, "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.compat32)
count = 0
for part in message.walk():
    if part.is_multipart() or (part.get("Content-Transfer-Encoding") or "").lower() != "base64":
        continue
    location = part.get("Content-Location", "")
    with open(os.path.join(out, "page_%d%s" % (count, location[-4:])), "wb") as f:
        f.write(part.get_payload(decode=True))
    count += 1
print(count)
