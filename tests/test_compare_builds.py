"""What compare_builds.py says about two builds, on small archives made here."""

import io
import lzma
import tarfile
import unittest
import zipfile

from compare_builds import difference, leaked

EXE = bytes(range(64)) * 4


def make_zip(members, time=(2026, 12, 15, 10, 0, 0)):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data in members:
            archive.writestr(zipfile.ZipInfo(name, time), data)
    return out.getvalue()


def make_tar_xz(members, mtime=1765792800):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w") as archive:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.size, info.mtime = len(data), mtime
            archive.addfile(info, io.BytesIO(data))
    return lzma.compress(out.getvalue())


def with_byte(data, offset, value):
    return data[:offset] + bytes([value]) + data[offset + 1:]


class Difference(unittest.TestCase):
    def test_the_same_bytes_are_no_difference(self):
        self.assertIsNone(difference("velkaris.exe", EXE, bytes(EXE)))
        members = [("README.txt", b"text"), ("velkaris.exe", EXE)]
        self.assertIsNone(difference("v.zip", make_zip(members), make_zip(members)))

    def test_a_plain_file_names_the_first_differing_offset(self):
        said = difference("velkaris.exe", EXE, with_byte(EXE, 0x88, 0xff) + b"tail")
        self.assertIn("velkaris.exe at offset 0x88: 0x08 here, 0xff there", said)

    def test_a_file_cut_short_names_where_it_ends(self):
        self.assertIn("at offset 0x10: one ends there (256 bytes here, 16 there)",
                      difference("velkaris.exe", EXE, EXE[:16]))

    def test_a_zip_names_the_member_and_its_offset(self):
        here = make_zip([("README.txt", b"text"), ("velkaris.exe", EXE)])
        there = make_zip([("README.txt", b"text"), ("velkaris.exe", with_byte(EXE, 0x41, 0))])
        self.assertEqual(difference("v.zip", here, there).split(" (around")[0],
                         "v.zip, member velkaris.exe at offset 0x41: 0x01 here, 0x00 there")

    def test_a_zip_names_a_member_whose_time_differs(self):
        members = [("velkaris.exe", EXE)]
        said = difference("v.zip", make_zip(members), make_zip(members, time=(2026, 12, 16, 7, 0, 0)))
        self.assertIn("member velkaris.exe: its time differs", said)

    def test_a_zip_names_a_missing_member_and_a_changed_order(self):
        both = [("LICENSE", b"mit"), ("README.txt", b"text")]
        self.assertIn("only here ['LICENSE'], only there []",
                      difference("v.zip", make_zip(both), make_zip(both[1:])))
        self.assertIn("the members' order differs",
                      difference("v.zip", make_zip(both), make_zip(both[::-1])))

    def test_a_tar_xz_names_the_member_and_its_offset(self):
        here = make_tar_xz([("s/README.txt", b"rebuild offline"), ("s/qt6-base/q.dsc", b"Format: 3.0")])
        there = make_tar_xz([("s/README.txt", b"rebuild offline"), ("s/qt6-base/q.dsc", b"Format: 1.0")])
        self.assertIn("member s/qt6-base/q.dsc at offset 0x8", difference("s.tar.xz", here, there))
        self.assertIn("member s/README.txt: its time differs",
                      difference("s.tar.xz", make_tar_xz([("s/README.txt", b"x")]),
                                 make_tar_xz([("s/README.txt", b"x")], mtime=0)))


class Leaked(unittest.TestCase):
    def test_finds_a_path_in_utf8_and_in_utf16(self):
        data = b"\0" * 10 + b"/home/ana/velkaris/main.cpp" + b"\0" * 6 + "C:/tmp/b".encode("utf-16-le")
        self.assertEqual(leaked(data, ["/home/ana", "C:/tmp/b", "/work/elsewhere"]),
                         [("/home/ana", 10), ("C:/tmp/b", 43)])

    def test_finds_nothing_in_a_clean_program(self):
        self.assertEqual(leaked(EXE + b"/velkaris/main.cpp", ["/home/ana", "/root/"]), [])


if __name__ == "__main__":
    unittest.main()
