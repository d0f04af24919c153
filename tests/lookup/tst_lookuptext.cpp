// What a lookup window makes of an entry and of a server's bytes, without any window: the
// entry's parse, the CR LF conversion across chunks, the decoding of UTF-8 split between reads,
// the editor's line breaks, the bound on an answer, and which whois referrals are followed.

#include "lookup/CAnswerDecoder.h"
#include "lookup/CCrLfConverter.h"
#include "lookup/CEditorLineBreaks.h"
#include "lookup/CLookupAnswer.h"
#include "lookup/CWhoisReferrals.h"
#include "lookup/DefaultWhoisServer.h"
#include "lookup/LookupAddress.h"
#include "settings/CSettingsKey.h"
#include "settings/CSettingsStore.h"
#include "settings/SettingsPaths.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Splits a row's string at '|' into one piece per call of the code under test; two separators in a
// row give an empty piece, and a string with no separator is a single chunk.
QStringList parts(const QString& text, const QChar separator = u'|') {
    return text.split(separator);
}

// Builds a server in the form referrals produce; port 43 is the whois port and is used unless a
// test names another.
WhoisServer serverAt(const char* host, quint16 port = 43) {
    return WhoisServer{QString::fromLatin1(host), port};
}

} // namespace

class LookupTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the entry, whether it parses, the two parts expected, and whether the host
    // came from the default rather than from the entry.
    void parse_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("defaulted");
        const QString host = QStringLiteral("default.host");
        QTest::newRow("bare name takes the default host")
            << "alice" << true << "alice" << host << true;
        QTest::newRow("leading at signs go, the host stays")
            << "@@alice@example.org" << true << "alice"
            << "example.org" << false;
        QTest::newRow("a lone trailing at sign takes the default host")
            << "alice@" << true << "alice" << host << true;
        QTest::newRow("white space at both ends is trimmed") << " \t alice@example.org \n"
                                                             << true << "alice"
                                                             << "example.org" << false;
        // Only the first '@' after the leading ones splits the entry, so the host part can keep
        // further '@' signs.
        QTest::newRow("further at signs stay in the host part") << "a@b@c" << true << "a"
                                                                << "b@c" << false;
        // An empty query still parses when the entry held an '@'; only an entry that is empty
        // after trimming fails.
        QTest::newRow("a single at sign is an empty query to the default host")
            << "@" << true << "" << host << true;
        QTest::newRow("at signs only, with blanks") << "  @@@ " << true << "" << host << true;
        QTest::newRow("empty fails") << "" << false << ""
                                     << "" << false;
        QTest::newRow("blanks only fail") << " \t  " << false << ""
                                          << "" << false;
        QTest::newRow("blanks inside the query stay")
            << "john smith@example.org" << true << "john smith"
            << "example.org" << false;
    }
    void parse() {
        QFETCH(QString, entered);
        QFETCH(bool, parses);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, defaulted);
        const std::optional<LookupAddress> address =
            LookupAddress::parse(entered, QStringLiteral("default.host"));
        // A failed parse gives no address, so the part checks below are skipped.
        QCOMPARE(address.has_value(), parses);
        if (!address)
            return;
        QCOMPARE(address->first, first);
        QCOMPARE(address->second, second);
        QCOMPARE(address->hostDefaulted, defaulted);
        // The window splits the joined address back into the same two parts.
        const LookupAddress again = LookupAddress::fromJoined(address->joined());
        QCOMPARE(again.first, first);
        QCOMPARE(again.second, second);
    }

    // Chunks separated by '|', converted in turn by one converter.
    void toCRLF_data() {
        QTest::addColumn<QString>("chunks");
        QTest::addColumn<QString>("converted");
        QTest::addColumn<bool>("lastWasCR");
        QTest::newRow("bare line feeds get a CR") << "a\nb\n"
                                                  << "a\r\nb\r\n"
                                                  << false;
        QTest::newRow("CR LF stays as it is") << "a\r\nb\r\n"
                                              << "a\r\nb\r\n"
                                              << false;
        // A CR at the end of a chunk is remembered, so the LF that opens the next chunk is left
        // alone instead of getting a second CR.
        QTest::newRow("CR LF split between chunks is one line break") << "a\r|\nb"
                                                                      << "a\r|\nb" << false;
        // An LF at the start of a chunk gets its CR when the previous chunk did not end in CR.
        QTest::newRow("a chunk starting with LF after no CR gets one") << "a|\nb"
                                                                       << "a|\r\nb" << false;
        QTest::newRow("the very first chunk starting with LF") << "\nx"
                                                               << "\r\nx" << false;
        // Only the LF right after the remembered CR is spared; that LF clears the state, so the
        // next lone LF gets its CR.
        QTest::newRow("a lone LF completing a CR") << "a\r|\n|\n"
                                                   << "a\r|\n|\r\n"
                                                   << false;
        QTest::newRow("bare CR passes unchanged") << "a\rb"
                                                  << "a\rb" << false;
        // lastWasCR is the state held for the next chunk, here true because the text ended in CR.
        QTest::newRow("a chunk ending in CR") << "a\nb\r"
                                              << "a\r\nb\r" << true;
        QTest::newRow("an empty chunk keeps the state") << "a\r||\nb"
                                                        << "a\r||\nb" << false;
        // The first CR is a bare CR and passes unchanged, and the second is already followed by
        // its LF, so nothing is added.
        QTest::newRow("CR CR LF keeps both CRs") << "a\r\r\n"
                                                 << "a\r\r\n"
                                                 << false;
        QTest::newRow("consecutive LFs") << "\n\n\n"
                                         << "\r\n\r\n\r\n"
                                         << false;
        // The CR remembered from the first chunk is dropped when the next chunk starts with
        // another character, so the later LF gets its CR.
        QTest::newRow("a CR at the end, then text without LF") << "a\r|b\n"
                                                               << "a\r|b\r\n"
                                                               << false;
    }
    void toCRLF() {
        QFETCH(QString, chunks);
        QFETCH(QString, converted);
        QFETCH(bool, lastWasCR);
        // One converter serves all the chunks of a row, because the CR state carries over from one
        // call to the next.
        CCrLfConverter converter;
        QStringList results;
        for (const QString& chunk : parts(chunks))
            results << converter.ToCRLF(chunk);
        // The results are joined with '|' again, so the chunk boundaries in the output are
        // compared as well as the text.
        QCOMPARE(results.join(u'|'), converted);
        QCOMPARE(converter.lastWasCR(), lastWasCR);
    }

    // The bytes, cut into two reads at every place: the text is always the same, and the first
    // read never shows half a character.
    void decodesCharactersSplitAnywhere_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("plain") << QStringLiteral("plain");
        QTest::newRow("two-byte characters") << QByteArray("Stra\xc3\x9f"
                                                           "e \xc3\xa9t\xc3\xa9")
                                             << QStringLiteral("Straße été");
        QTest::newRow("three-byte characters")
            << QByteArray("\xe2\x82\xac 5 \xe6\x97\xa5\xe6\x9c\xac") << QStringLiteral("€ 5 日本");
        QTest::newRow("four-byte character")
            << QByteArray("a\xf0\x9f\x98\x80z") << QString::fromUtf8("a\xf0\x9f\x98\x80z");
        // Bytes that do not form valid UTF-8 each show as the Latin-1 character with that number,
        // not as replacement characters.
        QTest::newRow("Latin-1 bytes stand for themselves")
            << QByteArray("caf\xe9 na\xefve") << QStringLiteral("café naïve");
        QTest::newRow("a stray continuation byte")
            << QByteArray("a\x80z") << QStringLiteral("a\u0080z");
        QTest::newRow("overlong form is two Latin-1 characters")
            << QByteArray("\xc0\xafx") << QStringLiteral("\u00c0\u00afx");
        QTest::newRow("a UTF-16 surrogate in UTF-8 is not a character")
            << QByteArray("\xed\xa0\x80") << QStringLiteral("\u00ed\u00a0\u0080");
        QTest::newRow("above U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\u00f4\u0090\u0080\u0080");
        // A sequence broken off by a new lead byte gives up its held bytes as Latin-1, and the new
        // sequence then decodes normally.
        QTest::newRow("a character cut short by the next one")
            << QByteArray("\xe2\x82\xc3\xa9") << QStringLiteral("\u00e2\u0082é");
        // finish gives out the held bytes of an unfinished sequence as Latin-1 characters.
        QTest::newRow("an unfinished character at the very end")
            << QByteArray("ok\xe2\x82") << QStringLiteral("ok\u00e2\u0082");
    }
    void decodesCharactersSplitAnywhere() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // cut runs from 0 to the full size, so both an empty first read and an empty second read
        // are tried.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            // A fresh decoder for each cut, so bytes held back from one split cannot leak into the
            // next.
            CAnswerDecoder decoder;
            const QString first = decoder.decode(bytes.left(cut));
            QString whole = first + decoder.decode(bytes.mid(cut));
            whole += decoder.finish();
            QVERIFY2(whole == text, qPrintable(QStringLiteral("cut at %1").arg(cut)));
            // If the decoder gave out a held lead byte as Latin-1 too early, first would end in a
            // character the whole text does not have at that place, and this check would fail.
            QVERIFY2(text.startsWith(first), qPrintable(QStringLiteral("cut at %1").arg(cut)));
            // After finish nothing is held back, wherever the cut was.
            QVERIFY(!decoder.holdsBytes());
        }
    }

    // Byte by byte, each character shows as soon as its last byte has come.
    void showsEachCharacterWithItsLastByte() {
        const QByteArray bytes("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
        // Whole characters shown after each byte: a two-byte, a three-byte and a four-byte
        // sequence, so the count rises at byte indexes 1, 4 and 8.
        const QList<int> charactersAfter{0, 1, 1, 1, 2, 2, 2, 2, 3};
        CAnswerDecoder decoder;
        QString shown;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            shown += decoder.decode(bytes.mid(i, 1));
            // toUcs4 counts the four-byte character once, although it takes two UTF-16 units in
            // shown.
            QCOMPARE(shown.toUcs4().size(), charactersAfter.at(i));
        }
        QCOMPARE(shown, QString::fromUtf8(bytes));
    }

    // CR LF text in chunks separated by '|'; the editor's text, '\n' per line break.
    void editorLineBreaks_data() {
        QTest::addColumn<QString>("chunks");
        QTest::addColumn<QString>("editorText");
        QTest::newRow("CR LF") << "a\r\nb\r\n"
                               << "a\nb\n";
        QTest::newRow("CR LF split") << "a\r|\nb"
                                     << "a\nb";
        // CR CR LF is read as one break here, whereas CCrLfConverter keeps both CRs.
        QTest::newRow("CR CR LF is one break") << "a\r\r\nb"
                                               << "a\nb";
        // The CRs at the end of the first chunk cannot all be given out as breaks before the next
        // chunk shows whether an LF follows.
        QTest::newRow("CR CR split from LF") << "a\r\r|\nb"
                                             << "a\nb";
        QTest::newRow("a lone CR is a break") << "a\rb"
                                              << "a\nb";
        QTest::newRow("two lone CRs") << "a\r\rb"
                                      << "a\n\nb";
        // finish turns a CR still pending at the end into its break.
        QTest::newRow("a CR at the very end") << "a\r"
                                              << "a\n";
    }
    void editorLineBreaks() {
        QFETCH(QString, chunks);
        QFETCH(QString, editorText);
        CEditorLineBreaks breaks;
        QString text;
        for (const QString& chunk : parts(chunks))
            text += breaks.convert(chunk);
        text += breaks.finish();
        QCOMPARE(text, editorText);
    }

    void referralLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("host"); // empty: no referral
        QTest::addColumn<int>("port");
        QTest::newRow("refer") << "refer:        whois.verisign-grs.com"
                               << "whois.verisign-grs.com" << 43;
        QTest::newRow("whois") << "whois:        whois.nic.fr"
                               << "whois.nic.fr" << 43;
        // The tag matches in any letter case after leading blanks; the host keeps its letter case
        // and loses its trailing blanks.
        QTest::newRow("any letter case, blanks before") << "  ReFeR: Whois.Example.NET "
                                                        << "Whois.Example.NET" << 43;
        QTest::newRow("with the whois port") << "refer: whois.example.net:43"
                                             << "whois.example.net" << 43;
        // Any port other than 43 makes the line count as no referral at all.
        QTest::newRow("with another port: not followed") << "refer: 192.168.1.1:25"
                                                         << "" << 0;
        QTest::newRow("as a whois URL") << "whois: whois://whois.example.net/"
                                        << "whois.example.net" << 43;
        QTest::newRow("an IPv4 address") << "refer: 192.0.2.7"
                                         << "192.0.2.7" << 43;
        QTest::newRow("nothing after the tag") << "refer:"
                                               << "" << 0;
        QTest::newRow("words, not a host") << "whois: see the registrar"
                                           << "" << 0;
        QTest::newRow("tag not at the start") << "% refer: whois.example.net"
                                              << "" << 0;
        QTest::newRow("another tag") << "Registrar WHOIS Server: whois.example.net"
                                     << "" << 0;
        // A port beyond the 16-bit range is rejected.
        QTest::newRow("a bad port") << "refer: whois.example.net:99999"
                                    << "" << 0;
        QTest::newRow("a host with a slash") << "refer: whois.example.net/x"
                                             << "" << 0;
    }
    void referralLines() {
        QFETCH(QString, line);
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::optional<WhoisServer> server = WhoisServer::fromReferralLine(line);
        // An empty expected host stands for no referral, so has_value must match it.
        QCOMPARE(server.has_value(), !host.isEmpty());
        if (!server)
            return;
        QCOMPARE(server->host, host);
        QCOMPARE(int(server->port), port);
    }

    void referralRules() {
        // Followed: a few hops, never a server asked already.
        CWhoisReferrals follow(serverAt("whois.iana.org"), true, 3);
        // An answer without a referral gives no next server.
        QVERIFY(!follow.next(std::nullopt));
        // Host names are compared ignoring letter case and a trailing dot, so this names the first
        // server again and is refused.
        QVERIFY(!follow.next(serverAt("WHOIS.IANA.ORG.")));
        QCOMPARE(follow.next(serverAt("b.example"))->host, QStringLiteral("b.example"));
        QVERIFY(!follow.next(serverAt("b.example")));
        QVERIFY(follow.next(serverAt("b.example", 4343))); // another port, another server
        QVERIFY(follow.next(serverAt("c.example")));
        QVERIFY(!follow.next(serverAt("d.example"))); // three referrals were followed
        // A server the user chose is the only one asked.
        CWhoisReferrals chosen(serverAt("whois.example"), false, 3);
        // With false as the second argument, next refuses even a server not yet asked.
        QVERIFY(!chosen.next(serverAt("b.example")));
    }

    // The answer's text in the editor's form, its first referral, and its bound.
    void answerShowsTextAndFindsTheReferral() {
        CLookupAnswer answer;
        // The reads split the referral tag, its host and a CR LF across calls; a line is
        // recognised only once it is whole, and a CR at the end of one read joins the LF at the
        // start of the next as one break.
        QString shown = answer.take("% IANA\n\nref");
        shown += answer.take("er:  b.exam");
        shown += answer.take("ple\r\n\r");
        shown += answer.take("\nwhois: c.example\n");
        shown += answer.finish();
        QCOMPARE(shown, QStringLiteral("% IANA\n\nrefer:  b.example\n\nwhois: c.example\n"));
        QVERIFY(answer.referral());
        QCOMPARE(answer.referral()->host, QStringLiteral("b.example")); // the first one named
        // startNextServer returns the separator text to show and clears the referral; the answer
        // so far ended with a line break, so the separator starts with a single one.
        const QString next = answer.startNextServer(*answer.referral());
        QCOMPARE(next, QStringLiteral("\n% Referred to b.example\n\n"));
        QVERIFY(!answer.referral()); // the next server's answer is scanned afresh
        QCOMPARE(answer.take("domain: x"), QStringLiteral("domain: x"));
        // Nothing is pending at finish, because "domain: x" contains no CR and no unfinished
        // character.
        QCOMPARE(answer.finish(), QString());
        // This time the text before did not end with a line break, so the separator starts with
        // two: one to end that line and one blank line.
        QCOMPARE(answer.startNextServer(serverAt("c.example")),
                 QStringLiteral("\n\n% Referred to c.example\n\n"));
    }

    void lastLineWithoutLineBreakCanRefer() {
        CLookupAnswer answer;
        answer.take("refer: b.example");
        // A line still missing its break is not scanned yet, because more of it could still come.
        QVERIFY(!answer.referral());
        answer.finish();
        // finish treats the held last line as complete and scans it.
        QVERIFY(answer.referral());
    }

    void answerIsCutAtTheBound_data() {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("cut");
        // The answer below is bound to 8 bytes, so 8 bytes pass in full and the answer is not cut.
        QTest::newRow("exactly the bound")
            << QList<QByteArray>{"abcd", "efgh"} << QStringLiteral("abcdefgh") << false;
        // Bytes past the bound are dropped and cut reports it, while bytesTaken stays at the
        // bound.
        QTest::newRow("one byte over")
            << QList<QByteArray>{"abcd", "efghi", "jk"} << QStringLiteral("abcdefgh") << true;
        // At the bound, the held lead byte is given out as Latin-1 instead of waiting for a byte
        // that will never be taken.
        QTest::newRow("a character across the bound is not held back")
            << QList<QByteArray>{"abcdefg\xc3", "\xa9"} << QStringLiteral("abcdefg\u00c3") << true;
        // The CR at the eighth byte becomes a break, although the LF after it lies beyond the
        // bound.
        QTest::newRow("a CR at the bound is a line break")
            << QList<QByteArray>{"abcdefg\r", "\n"} << QStringLiteral("abcdefg\n") << true;
    }
    void answerIsCutAtTheBound() {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QString, shown);
        QFETCH(bool, cut);
        CLookupAnswer answer(8);
        QString text;
        for (const QByteArray& bytes : reads)
            text += answer.take(bytes);
        QCOMPARE(answer.cut(), cut);
        // finish is skipped on a cut answer, since take has already given out the held byte and
        // the pending CR, as the last two rows show.
        if (!cut)
            text += answer.finish();
        QCOMPARE(text, shown);
        QVERIFY(answer.bytesTaken() <= 8);
    }

    void defaultWhoisServer() {
        QTemporaryDir folder;
        CSettingsStore store(folder.filePath(QStringLiteral("settings.db")));
        // The variable is cleared first, so a value from outside the test cannot change the first
        // check.
        qunsetenv("KIV_WHOIS_SERVER");
        // With neither a stored setting nor the variable, the built-in server is returned.
        QCOMPARE(DefaultWhoisServer(store), QStringLiteral("whois.iana.org"));
        {
            // The key is closed at the end of this block, before DefaultWhoisServer reads the
            // store.
            CSettingsKey key(store);
            QVERIFY(key.Open(SettingsRoot::CurrentUser, kToolsKey, true));
            // The setting is stored with blanks around it, and DefaultWhoisServer is expected to
            // return it trimmed.
            QVERIFY(key.WriteText(QStringLiteral("WhoisServer"), " whois.example.net "));
        }
        QCOMPARE(DefaultWhoisServer(store), QStringLiteral("whois.example.net"));
        qputenv("KIV_WHOIS_SERVER", "127.0.0.211");
        // The environment variable takes precedence over the stored setting.
        QCOMPARE(DefaultWhoisServer(store), QStringLiteral("127.0.0.211"));
        qputenv("KIV_WHOIS_SERVER", "  ");
        // A variable of blanks only is ignored, and the stored setting applies again.
        QCOMPARE(DefaultWhoisServer(store), QStringLiteral("whois.example.net"));
        // Cleared again, so later tests in this process see no variable.
        qunsetenv("KIV_WHOIS_SERVER");
    }
};

QTEST_GUILESS_MAIN(LookupTextTest)
#include "tst_lookuptext.moc"
