/*
 * Implements the terminal UI port. Every message, error and question is written as one UTF-8 line,
 * prefixed with the tool's name, to the port's error stream and flushed. Questions are answered
 * without reading any input, from m_answerYes, and the answer is printed after the question so the
 * output records what was decided.
 */
#include "tools/cliports.h"

#include "core/resources/stringtable.h"

namespace {
const char kPrefix[] = "lumivane-cli: ";

// "[NUMBER] TEXT", built by concatenation so that a '%' in the text is never taken for a
// placeholder.
QString Numbered(int id, const QString& text) {
    return u'[' + QString::number(id) + QStringLiteral("] ") + text;
}

// Questions are shown with the answer the tool gave, so that the output says what was decided.
QString AnswerText(CUiPort::EAnswer a) {
    switch (a) {
        case CUiPort::EAnswer::Yes:
            return QStringLiteral(" -> Yes");
        case CUiPort::EAnswer::No:
            return QStringLiteral(" -> No");
        case CUiPort::EAnswer::Ok:
            return QStringLiteral(" -> OK");
        case CUiPort::EAnswer::Cancel:
            break;
    }
    // Cancel, and any value outside the listed ones, falls through to " -> Cancel".
    return QStringLiteral(" -> Cancel");
}
}  // namespace

void CTerminalUiPort::Print(const QString& line) {
    // The prefix and the newline are added here, so callers pass bare text.
    const QByteArray bytes = (QString::fromLatin1(kPrefix) + line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), m_err);
    std::fflush(m_err);
}

// The icon is ignored. The id leads the line, as "[146] " followed by the formatted text.
void CTerminalUiPort::ShowMessage(int id, const QList<QVariant>& args, EIcon) {
    Print(Numbered(id, CStringTable::Format(id, args)));
}

void CTerminalUiPort::ShowSystemError(const QString& text) { Print(text); }

void CTerminalUiPort::Error(const QString& text) { Print(text); }

CUiPort::EAnswer CTerminalUiPort::AskYesNo(int id, const QList<QVariant>& args, bool) {
    // Without m_answerYes a yes/no question is answered No.
    const EAnswer a = m_answerYes ? EAnswer::Yes : EAnswer::No;
    Print(Numbered(id, CStringTable::Format(id, args)) + AnswerText(a));
    return a;
}

CUiPort::EAnswer CTerminalUiPort::AskYesNoCancel(int id, const QList<QVariant>& args) {
    // Here, and in AskOkCancel, the answer other than yes is Cancel, not No.
    const EAnswer a = m_answerYes ? EAnswer::Yes : EAnswer::Cancel;
    Print(Numbered(id, CStringTable::Format(id, args)) + AnswerText(a));
    return a;
}

CUiPort::EAnswer CTerminalUiPort::AskOkCancel(int id, const QList<QVariant>& args) {
    const EAnswer a = m_answerYes ? EAnswer::Ok : EAnswer::Cancel;
    Print(Numbered(id, CStringTable::Format(id, args)) + AnswerText(a));
    return a;
}

std::optional<QString> CTerminalUiPort::AskPassword(int promptId, const QString&) {
    // No password is read. The prompt text, unformatted, is printed as cancelled and no value is
    // returned.
    Print(Numbered(promptId, CStringTable::Text(promptId)) + AnswerText(EAnswer::Cancel));
    return std::nullopt;
}
