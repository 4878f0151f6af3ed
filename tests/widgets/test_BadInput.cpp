// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm box shows whatever an event's message holds literally: markup, line breaks,
// control characters, broken text and right-to-left script, in a box that fits the screen.
#include "platform/desktop/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <gmock/gmock.h>

#include <cctype>
#include <memory>
#include <ostream>

namespace {

struct TBadMessage
{
    const char *Name;
    QString Text;
};

void PrintTo(const TBadMessage &M, std::ostream *Os)
{
    *Os << M.Name;
}

QString WithNuls()
{
    QString S = QStringLiteral("before");
    S += QChar(0);
    S += QStringLiteral("after");
    S += QChar(0);
    return S;
}

QString LoneSurrogates()
{
    QString S = QStringLiteral("high ");
    S += QChar(0xD800);
    S += QStringLiteral(" low ");
    S += QChar(0xDFFF);
    return S;
}

const TBadMessage BadMessages[] = {
    {"bold and link", QStringLiteral("<b>bold</b> <i>it</i> <a href=\"file:///etc/passwd\">link</a>")},
    {"html document", QStringLiteral("<html><body><h1>Big</h1><img src=\"/no/such.png\"></body></html>")},
    {"qt rich text", QStringLiteral("<qt><font color=\"red\">red</font><br/>next</qt>")},
    {"entities", QStringLiteral("&lt;b&gt; &amp; &#169; &nbsp; & alone")},
    {"mnemonic", QStringLiteral("&Save && go")},
    {"line breaks", QStringLiteral("one\ntwo\r\nthree\rfour\n")},
    {"unicode separators", QStringLiteral("para\u2029line\u2028next\u0085end")},
    {"nuls", WithNuls()},
    {"controls", QStringLiteral("\x01\x07\x1b[31mred\x1b[0m\t\ttab\x7f")},
    {"invalid utf-8", QString::fromUtf8("\xC3\x28 \xFF\xFE \xED\xA0\x80 \xF4\x90\x80\x80")},
    {"lone surrogates", LoneSurrogates()},
    {"hebrew", QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD")},
    {"arabic",
     QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 123")},
    {"direction override", QStringLiteral("abc \u202Egnp.exe\u202C \u2067isolate\u2069 \u200F")},
    {"mixed direction",
     QStringLiteral("Meet \u05D0\u05D1\u05D2 at 10:30, \u0627\u0644\u0633\u0627\u0639\u0629")},
    {"combining and emoji",
     QStringLiteral("e\u0301\u0302\u0303 \u23F0 \U0001F600 \U0001F468\u200D\U0001F469")},
    {"zero width and bom", QStringLiteral("\uFEFFstart\u200B\u200Cmid\u2060end")},
    {"key lookalikes", QStringLiteral("[Sound]\nTone1=1 ; not a comment # nor this \\")},
    {"only blanks", QStringLiteral("   \t  ")},
    {"empty", QString()},
    {"10,000 with words", QStringLiteral("reminder ").repeated(1112).left(10000)},
    {"10,000 unbroken", QString(10000, QLatin1Char('W'))},
    {"10,000 line breaks", QString(10000, QLatin1Char('\n'))},
    {"10,000 right-to-left", QStringLiteral("\u05E9\u05DC\u05D5\u05DD ").repeated(2000)},
    {"10,000 markup", QStringLiteral("<b>x</b>").repeated(1250)},
};

class AlarmBoxBadInput : public testing::TestWithParam<TBadMessage>
{
};

// What a plain-text document gives back: its blocks joined by LF.
QString AsPlainBlocks(const QString &Text)
{
    QString S = Text;
    S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &C : S)
        if (C == QLatin1Char('\r') || C == QChar(QChar::ParagraphSeparator) ||
            C == QChar(QChar::LineSeparator))
            C = QLatin1Char('\n');
    return S;
}

TEST_P(AlarmBoxBadInput, ShownLiterallyAsPlainTextInsideTheScreen)
{
    const QString Text = GetParam().Text;
    std::unique_ptr<QMessageBox> Box = MakeAlarmMessageBox(Text);
    EXPECT_EQ(Box->windowTitle(), "Timer message!");
    EXPECT_EQ(Box->text(), Text);
    EXPECT_EQ(Box->textFormat(), Qt::PlainText);
    auto *Label = Box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(Label, nullptr);
    EXPECT_EQ(Label->textFormat(), Qt::PlainText);
    EXPECT_EQ(Label->text(), Text);

    Box->show();
    QCoreApplication::processEvents();
    auto *Field = Box->findChild<QPlainTextEdit *>();
    if (Field) {
        // A long text scrolls in a read-only plain-text field: no markup, every character.
        EXPECT_FALSE(Label->isVisible());
        EXPECT_TRUE(Field->isVisible());
        EXPECT_TRUE(Field->isReadOnly());
        EXPECT_EQ(Field->toPlainText(), AsPlainBlocks(Text));
    } else {
        EXPECT_TRUE(Label->isVisible());
        EXPECT_LT(Text.size(), 10000) << "a text this long must scroll";
    }
    // No rich text anywhere in the box: the only documents are plain ones.
    for (const QTextDocument *Doc : Box->findChildren<QTextDocument *>()) {
        for (QTextBlock B = Doc->begin(); B.isValid(); B = B.next())
            for (auto It = B.begin(); !It.atEnd(); ++It)
                EXPECT_FALSE(It.fragment().charFormat().isAnchor() ||
                             It.fragment().charFormat().isImageFormat());
    }

    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect Frame = Box->frameGeometry();
    EXPECT_LE(Frame.width(), Screen.width());
    EXPECT_LE(Frame.height(), Screen.height());
    EXPECT_GE(Box->width(), QFontMetrics(Box->font()).horizontalAdvance(Box->windowTitle()))
        << "too narrow for its caption";
    Box->hide();
}

INSTANTIATE_TEST_SUITE_P(Messages, AlarmBoxBadInput, testing::ValuesIn(BadMessages),
                         [](const testing::TestParamInfo<TBadMessage> &Info) {
                             std::string Name;
                             for (const char *P = Info.param.Name; *P; ++P)
                                 Name += std::isalnum(static_cast<unsigned char>(*P)) ? *P : '_';
                             return Name;
                         });

} // namespace
