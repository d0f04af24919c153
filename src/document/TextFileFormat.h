#pragma once

// How a text file's bytes are written: its character encoding, a byte order mark, its line ends,
// and whether the stray bytes that an editor cannot hold as such are shown as stand-ins.
enum class TextEncoding {
    Utf8,
    Latin1, // every byte is the character of the same number
};

enum class LineEnd {
    Lf,
    CrLf,
    Cr,
};

struct TextFileFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    // UTF-8 only: the file begins with EF BB BF.
    bool byteOrderMark = false;
    // What a line break of the editor is written as.
    LineEnd lineEnd = LineEnd::Lf;
    // The text shows a NUL byte and every CR or LF that is not part of the file's line end as a
    // control picture (U+2400, U+240D, U+240A), which is written back as that byte. Off only for
    // a UTF-8 file that holds those pictures as characters of its own.
    bool standIns = true;

    friend bool operator==(const TextFileFormat& a, const TextFileFormat& b) {
        return a.encoding == b.encoding && a.byteOrderMark == b.byteOrderMark &&
               a.lineEnd == b.lineEnd && a.standIns == b.standIns;
    }
    friend bool operator!=(const TextFileFormat& a, const TextFileFormat& b) { return !(a == b); }
};
