// Windows-1254 text through the program's own table, on every platform the same; where Qt has the
// code page's reference converter (ICU, as on Debian), the table is held against it byte for byte.
#include "ansitext.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace pavora;

class TestAnsiText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bothWays_data();
    void bothWays();
    void lackingCharacters_data();
    void lackingCharacters();
    void everyByteAsReference();
    void wholeBmpAsReference();
};

void TestAnsiText::bothWays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII, controls and DEL")
        << QStringLiteral("A1 =;\t\x1a\x7f") << QByteArray("A1 =;\t\x1a\x7f");
    QTest::newRow("the six Turkish letters")
        << QString::fromUtf8("ĞİŞğış") << QByteArray("\xd0\xdd\xde\xf0\xfd\xfe");
    QTest::newRow("shared with Latin-1")
        << QString::fromUtf8("çÇöÖüÜ é") << QByteArray("\xe7\xc7\xf6\xd6\xfc\xdc \xe9");
    QTest::newRow("the 0x80 row") << QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹Œ‘’“”•–—˜™š›œŸ")
                                  << QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c"
                                                "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9f");
    // Unassigned in the code page; read as the C1 control of that number, and written back the same.
    QTest::newRow("unassigned bytes") << QStringLiteral("\u0081\u008d\u008e\u008f\u0090\u009d\u009e")
                                      << QByteArray("\x81\x8d\x8e\x8f\x90\x9d\x9e");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestAnsiText::bothWays()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toAnsi(text), bytes);
    QCOMPARE(fromAnsi(bytes), text);
}

void TestAnsiText::lackingCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Latin-1 letters where the code page has the Turkish ones instead.
    QTest::newRow("Ð Ý Þ ð ý þ") << QString::fromUtf8("ÐÝÞðýþ") << QByteArray("??????");
    QTest::newRow("other scripts") << QString::fromUtf8("a中Ωб") << QByteArray("a???");
    QTest::newRow("beyond the BMP: one ? a character") << QString::fromUtf8("x😀y") << QByteArray("x?y");
    QTest::newRow("lone high surrogate at the end")
        << QStringLiteral("x") + QChar(0xd83d) << QByteArray("x?");
    QTest::newRow("lone low surrogate") << QChar(0xde00) + QStringLiteral("y") << QByteArray("?y");
}

void TestAnsiText::lackingCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toAnsi(text), bytes);
}

void TestAnsiText::everyByteAsReference()
{
    if (!QStringDecoder("windows-1254").isValid())
        QSKIP("This Qt has no Windows-1254 converter (built without ICU)");
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        QStringDecoder reference("windows-1254");
        const QString expected = reference.decode(byte);
        QVERIFY(!reference.hasError());
        QVERIFY2(fromAnsi(byte) == expected,
                 qPrintable(QStringLiteral("byte 0x%1").arg(b, 2, 16, QLatin1Char('0'))));
    }
}

void TestAnsiText::wholeBmpAsReference()
{
    if (!QStringEncoder("windows-1254").isValid())
        QSKIP("This Qt has no Windows-1254 converter (built without ICU)");
    int mapped = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString text{QChar(char16_t(c))};
        // A new converter for each: a reset one still reports the error of the character before.
        QStringEncoder reference("windows-1254");
        QByteArray expected = reference.encode(text);
        // The reference marks a character it lacks with SUB (0x1A); the program writes "?".
        if (reference.hasError())
            expected = "?";
        else
            ++mapped;
        const QByteArray written = toAnsi(text);
        if (written != expected)
            QFAIL(qPrintable(
                QStringLiteral("U+%1 written as %2, the reference writes %3")
                    .arg(uint(c), 4, 16, QLatin1Char('0'))
                    .arg(QString::fromLatin1(written.toHex()), QString::fromLatin1(expected.toHex()))));
    }
    // Each of the 256 bytes stands for one character of the BMP.
    QCOMPARE(mapped, 256);
}

QTEST_GUILESS_MAIN(TestAnsiText)
#include "test_ansitext.moc"
