#!/usr/bin/env python3
# make_messages.py - writes the sample stored messages in messages/ for the zqkdump demo.
"""Each header is a 190-byte stored message header filled field by field, words
little-endian; the board's at field, dollar field and type byte sit in bytes that the
names and subject leave unused past their zero."""

import os

HEADER_BYTES = 190
FROM_USER, DOLLAR_FIELD, TO_USER, SUBJECT = 0, 23, 36, 72
AT_FIELD, TYPE_BYTE, DATE_TIME = 122, 130, 144
# The thirteen words from offset 164, in order.
WORDS = ("times_read", "dest_node", "orig_node", "cost", "orig_net", "dest_net",
         "dest_zone", "orig_zone", "dest_point", "orig_point", "reply_to",
         "attribute", "next_reply")


def put_text(header, offset, width, text):
    data = text.encode("latin-1")
    if len(data) > width:
        raise ValueError(f"{text!r} is wider than {width} bytes")
    header[offset:offset + len(data)] = data


def put_u16(header, offset, value):
    header[offset] = value & 0xFF
    header[offset + 1] = (value >> 8) & 0xFF


def message(from_user, to_user, subject, text, date="01 Jan 24  12:00:00",
            at="", dollar="", type_byte="", **words):
    header = bytearray(HEADER_BYTES)
    put_text(header, FROM_USER, 36, from_user)
    put_text(header, TO_USER, 36, to_user)
    put_text(header, SUBJECT, 72, subject)
    put_text(header, DATE_TIME, 20, date)
    # Written after the fields that hold them, so a long name or subject would show here.
    if dollar:
        put_text(header, DOLLAR_FIELD, 13, dollar)
    if at:
        put_text(header, AT_FIELD, 6, at)
    if type_byte:
        put_text(header, TYPE_BYTE, 1, type_byte)
    for i, name in enumerate(WORDS):
        put_u16(header, 164 + 2 * i, words.get(name, 0))
    return bytes(header) + text


SAMPLES = {
    # Private mail with every part of the send line.
    "1.MSG": message("sysop", "ALL", "Meeting on Friday",
                     b"The club meets on Friday at eight.\n"
                     b"Bring your radios.\n\x00",
                     at="HOMEBB", dollar="MSG0001", type_byte="P",
                     orig_node=100, dest_node=108, orig_net=200, dest_net=200,
                     orig_zone=2, dest_zone=2),
    # As a tosser writes it: kludge lines, lines ended by CR alone, a final zero.
    "2.MSG": message("Ann Operator", "Bob", "Re: antenna for the 2 m band",
                     b"\x01MSGID: 2:200/100 5f3a1c00\r"
                     b"\x01INTL 2:200/108 2:200/100\r"
                     b"Bob, a quarter-wave ground plane is enough.\r"
                     b"73, Ann\r\x00",
                     type_byte="P", attribute=0x0001),
    # A bulletin with a long subject (cut to 47) and a 300-byte line.
    "3.MSG": message("packet", "weather", "Weekly weather report for the county and its coast",
                     b"Sunny spells. " * 21 + b"Rain later.\n"
                     b"Next report in a week.\n",
                     type_byte="B", dollar="WX240101"),
    # Numbered 10, so it comes after 3 and not after 1.
    "10.MSG": message("zqksys", "sysop", "No type byte, no at or dollar field",
                      b"Plain text without a final line feed."),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "messages")
    os.makedirs(folder, exist_ok=True)
    for name, data in SAMPLES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
