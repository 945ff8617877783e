/*
 * Holds the keyboard's layouts, geometry and text editing, without any drawing. The free functions
 * are stateless: they give the rows, a key's face and rectangle, and the rules for text. The
 * controller adds the state (text, caps, language, symbol mode) and feeds it to them. Presses of
 * on-screen keys and physical key events meet in the same edit methods, which end in setText,
 * where the change signals are sent. Once close has run, the controller takes no more input.
 */
#include "presentation/widgets/tv_keyboard_model.h"

#include "platform/log/debug_log.h"
#include "platform/system/desktop_services.h"
#include "presentation/utils/tv_remote_key_matcher.h"

#include <QCoroTask>

namespace tv_keyboard {
namespace {

// The last number is a share of the row's width, not pixels: keyRect divides the row by the sum of
// its shares. A key of 10 is therefore narrower in a row that adds up to 122 than in one of 100.
TvKeyboardKeySpec ch(const QString &c) { return {TvKeyboardKeyKind::Character, c, 10}; }
TvKeyboardKeySpec special(TvKeyboardKeyKind kind)
{
    switch (kind) {
    case TvKeyboardKeyKind::Language:
    case TvKeyboardKeyKind::Shift:
    case TvKeyboardKeyKind::ToggleSymbols: return {kind, {}, 16};
    case TvKeyboardKeyKind::Clear:
    case TvKeyboardKeyKind::Paste: return {kind, {}, 18};
    case TvKeyboardKeyKind::Backspace:
    case TvKeyboardKeyKind::Done: return {kind, {}, 20};
    case TvKeyboardKeyKind::Space: return {kind, {}, 42};
    case TvKeyboardKeyKind::Character: break;
    }
    return {kind, {}, 10};
}

TvKeyboardRow characters(const QString &chars)
{
    TvKeyboardRow row;
    for (const QChar c : chars)
        row.append(ch(QString(c)));
    return row;
}

// Each 16-bit unit becomes a key of its own, so a character above U+FFFF cannot be listed here.
TvKeyboardRow codePoints(std::initializer_list<char16_t> units)
{
    TvKeyboardRow row;
    for (const char16_t u : units)
        row.append(ch(QString(QChar(u))));
    return row;
}

TvKeyboardRow digits() { return characters(QStringLiteral("1234567890")); }

TvKeyboardRow letterBottomRow()
{
    using K = TvKeyboardKeyKind;
    return {special(K::ToggleSymbols), special(K::Clear), special(K::Paste), special(K::Space), special(K::Done)};
}

QList<TvKeyboardRow> englishRows()
{
    using K = TvKeyboardKeyKind;
    TvKeyboardRow row4{special(K::Language), special(K::Shift)};
    row4 += characters(QStringLiteral("zxcvbnm"));
    row4.append(special(K::Backspace));
    return {digits(), characters(QStringLiteral("qwertyuiop")), characters(QStringLiteral("asdfghjkl")), row4,
            letterBottomRow()};
}

// There is no Shift key in this layout, because caps only affects English letters.
QList<TvKeyboardRow> arabicRows()
{
    using K = TvKeyboardKeyKind;
    TvKeyboardRow row4{special(K::Language)};
    row4 += codePoints({0x0626, 0x0621, 0x0624, 0x0631, 0x0649, 0x0629, 0x0648, 0x0632, 0x0638});
    row4.append(special(K::Backspace));
    return {
        digits(),
        codePoints({0x0636, 0x0635, 0x062B, 0x0642, 0x0641, 0x063A, 0x0639, 0x0647, 0x062E, 0x062D, 0x062C, 0x062F}),
        codePoints({0x0634, 0x0633, 0x064A, 0x0628, 0x0644, 0x0627, 0x062A, 0x0646, 0x0645, 0x0643, 0x0637}), row4,
        letterBottomRow()};
}

QList<TvKeyboardRow> symbolRows()
{
    using K = TvKeyboardKeyKind;
    TvKeyboardRow row4 = characters(QStringLiteral("[]{}<>|~`.,"));
    row4 += codePoints({0x060C, 0x061B, 0x061F});
    // Row 4 is filled with characters here, so Language and Backspace sit in the bottom row
    // instead. Both languages share this layout.
    return {digits(),
            characters(QStringLiteral("@#$%&*()-+")),
            characters(QStringLiteral("=_\"':;/\\?!")),
            row4,
            {special(K::Language), special(K::ToggleSymbols), special(K::Clear), special(K::Paste), special(K::Space),
             special(K::Backspace), special(K::Done)}};
}

bool isAsciiLetter(const QString &s)
{
    if (s.size() != 1)
        return false;
    const char16_t c = s.at(0).unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

QList<TvKeyboardRow> rows(TvKeyboardLanguage language, bool symbolMode)
{
    // Built once: the layouts never change.
    static const QList<TvKeyboardRow> english = englishRows();
    static const QList<TvKeyboardRow> arabic = arabicRows();
    static const QList<TvKeyboardRow> symbols = symbolRows();
    // Symbol mode wins over the language. keys and pressKey both read the layout from here, so a
    // row and column mean the same key in both as long as the mode and language have not changed.
    if (symbolMode)
        return symbols;
    return language == TvKeyboardLanguage::Arabic ? arabic : english;
}

// Gives the label and the icon name. Caps changes only the look of English letters: q shows as Q,
// while digits and symbols stay as they are.
KeyFace faceOf(const TvKeyboardKeySpec &key, bool caps, TvKeyboardLanguage language, bool symbolMode, bool compact,
               const QString &doneLabel)
{
    using K = TvKeyboardKeyKind;
    switch (key.kind) {
    case K::Character:
        if (!symbolMode && language == TvKeyboardLanguage::English && caps && isAsciiLetter(key.character))
            return {key.character.toUpper(), {}};
        return {key.character, {}};
    case K::Shift:
        return caps ? KeyFace{QStringLiteral("ABC"), QStringLiteral("caps_lock")}
                    : KeyFace{QStringLiteral("abc"), QStringLiteral("arrow_upward")};
    case K::Language: return {QStringLiteral("EN/AR"), QStringLiteral("translate")};
    case K::ToggleSymbols:
        if (!symbolMode)
            return {QStringLiteral("#+="), QStringLiteral("numbers")};
        // In symbol mode the key leads back to the letters, so its label names those of the
        // current language.
        return {language == TvKeyboardLanguage::Arabic ? QStringLiteral("\u062D\u0631\u0648\u0641")
                                                       : QStringLiteral("ABC"),
                QStringLiteral("keyboard")};
    case K::Backspace:
        return {compact ? QStringLiteral("Back") : QStringLiteral("Backspace"), QStringLiteral("backspace")};
    case K::Clear: return {compact ? QStringLiteral("Clr") : QStringLiteral("Clear"), QStringLiteral("clear_all")};
    case K::Paste: return {QStringLiteral("Paste"), QStringLiteral("content_paste")};
    case K::Space: return {QStringLiteral("Space"), QStringLiteral("space_bar")};
    case K::Done: return {doneLabel, QStringLiteral("check")};
    }
    return {};
}

// Physical keys come through here as well, so the keyboard's own caps state decides the case of an
// English letter: a typed A goes in as a while caps is off. Pasted text does not pass here and
// keeps its case.
QString characterToInsert(const QString &character, bool caps, TvKeyboardLanguage language, bool symbolMode)
{
    if (!symbolMode && language == TvKeyboardLanguage::English && isAsciiLetter(character))
        return caps ? character.toUpper() : character.toLower();
    return character;
}

QString withoutLastCharacter(const QString &text)
{
    if (text.isEmpty())
        return text;
    qsizetype cut = text.size() - 1;
    // A surrogate pair goes as one. For a letter followed by an emoji the size is 3 and cut starts
    // at 2; units 1 and 2 are a pair, so cut becomes 1 and the letter stays. Without this, half a
    // character would be left behind.
    if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

// One star for each code point, counted the way withoutLastCharacter cuts, so a Backspace takes
// away exactly one star. A letter and an emoji make two stars, not three.
QString obscured(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return QString(count, QLatin1Char('*'));
}

bool isSupportedDirectCharacter(const QString &text)
{
    // Counted in code points, so an emoji of two units passes, while an empty string or a longer
    // text does not.
    const QList<uint> points = text.toUcs4();
    if (points.size() != 1)
        return false;
    const uint c = points.front();
    return c > 31 && c != '\n' && c != '\r' && c != '\t';
}

bool isBackspaceEvent(const TvKeyEvent &event)
{
    // Either match is enough: the physical key counts even when the logical key was reported as
    // something else.
    return event.logicalKey == TvLogicalKey::Backspace || event.physicalUsage == 0x0007002A;
}

bool isPasteShortcut(const TvKeyEvent &event)
{
    return event.logicalKey == TvLogicalKey::Paste
           || (event.commandHeld && event.label.compare(QLatin1String("v"), Qt::CaseInsensitive) == 0);
}

// Spacing is taken off first and the rest is split by share. For ten keys of 10 in a width of 1045
// with spacing 5, share is (1045 - 45) / 100 = 10, so each key is 100 wide and the one in column 3
// starts at 10 * 30 + 5 * 3 = 315. Right to left it starts at 1045 - 315 - 100 = 630.
QRectF keyRect(const TvKeyboardKey &key, qreal width, qreal keyHeight, qreal keySpacing, qreal rowSpacing,
               bool rightToLeft)
{
    // An empty rectangle for a key without row data, which also keeps the division below from
    // dividing by zero.
    if (key.rowFlex() <= 0 || key.rowKeyCount() <= 0)
        return {};
    // A row too narrow for its gaps gives keys of zero width instead of negative ones.
    const qreal share = qMax(0.0, width - keySpacing * (key.rowKeyCount() - 1)) / key.rowFlex();
    const qreal w = share * key.flex();
    qreal x = share * key.flexBefore() + keySpacing * key.column();
    if (rightToLeft)
        x = width - x - w;
    return {x, key.row() * (keyHeight + rowSpacing), w, keyHeight};
}

bool previewLineRightToLeft(const QString &text, bool interfaceRightToLeft)
{
    // The first character with a strong direction decides. Digits, spaces and punctuation are
    // passed over, so a line made only of those, or an empty one, follows the interface.
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirL: return false;
        case QChar::DirR:
        case QChar::DirAL: return true;
        default: break;
        }
    }
    return interfaceRightToLeft;
}

DialogMetrics dialogMetricsFor(QSizeF screen)
{
    DialogMetrics m;
    const qreal longest = qMax(screen.width(), screen.height());
    const qreal shortest = qMin(screen.width(), screen.height());
    m.landscape = screen.width() >= screen.height();
    // A square screen counts as landscape. 960 by 540 is compact and 1280 by 720 is not; in
    // portrait only the short side matters, so 400 by 800 is compact. Other screens keep the
    // defaults of DialogMetrics.
    m.compact = m.landscape ? (longest <= 970 && shortest <= 560) : shortest <= 420;
    if (m.compact) {
        m.marginHorizontal = 8;
        m.marginVertical = 8;
        m.paddingLeft = 12;
        m.paddingTop = 10;
        m.paddingRight = 12;
        m.paddingBottom = 10;
        // The width less both horizontal margins of 8: 944 on a screen 960 wide.
        m.maxContentWidth = screen.width() - 16;
        m.previewGap = 10;
        m.keyHeight = 40;
        m.keySpacing = 5;
        m.rowSpacing = 5;
        m.iconSize = 16;
        m.iconGap = 4;
        m.labelSize = 12;
        m.cornerRadius = 8;
    }
    // This goes by the height, not the short side: 1280 by 720 shows the buttons, 1280 by 690 does
    // not.
    m.showActionButtons = screen.height() >= 700 && !m.compact;
    return m;
}

} // namespace tv_keyboard

// Without a clipboard service, pasteFromClipboard does nothing.
TvKeyboardController::TvKeyboardController(QObject *parent)
    : TvKeyboardController(Options{}, nullptr, parent)
{}

// The text, caps and language start from m_options, not from the moved-from parameter, so
// m_options has to stay declared before them in the class.
TvKeyboardController::TvKeyboardController(Options options, std::shared_ptr<ClipboardService> clipboard,
                                           QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clipboard(std::move(clipboard))
    , m_text(m_options.initialText)
    , m_caps(m_options.startUppercase)
    , m_language(m_options.language)
{}

// A clipboard read still under way shares this flag and checks it before it touches the
// controller.
TvKeyboardController::~TvKeyboardController() { *m_alive = false; }

QString TvKeyboardController::previewText() const
{
    return m_options.obscureText ? tv_keyboard::obscured(m_text) : m_text;
}

// A flat list, row by row, in which each key carries the sum of the shares before it and of its
// whole row, as keyRect needs them. In the fourth English row Language starts at 0, Shift at 16
// and z at 32, out of 122.
QList<TvKeyboardKey> TvKeyboardController::keys() const
{
    QList<TvKeyboardKey> out;
    const auto layout = tv_keyboard::rows(m_language, m_symbolMode);
    for (int r = 0; r < layout.size(); ++r) {
        int rowFlex = 0;
        for (const auto &spec : layout[r])
            rowFlex += spec.flex;
        int before = 0;
        for (int c = 0; c < layout[r].size(); ++c) {
            const auto &spec = layout[r][c];
            out.append(TvKeyboardKey(
                spec,
                tv_keyboard::faceOf(spec, m_caps, m_language, m_symbolMode, m_options.compact, m_options.doneLabel), r,
                c, before, rowFlex, int(layout[r].size())));
            before += spec.flex;
        }
    }
    return out;
}

// Row and column refer to the layout in force now; a position outside it is dropped.
void TvKeyboardController::pressKey(int row, int column)
{
    if (m_closed)
        return;
    const auto layout = tv_keyboard::rows(m_language, m_symbolMode);
    if (row < 0 || row >= layout.size() || column < 0 || column >= layout[row].size())
        return;
    const TvKeyboardKeySpec key = layout[row][column];
    using K = TvKeyboardKeyKind;
    switch (key.kind) {
    case K::Character: insertCharacter(key.character); break;
    case K::Shift:
        // A caps lock, English only.
        if (m_language == TvKeyboardLanguage::English) {
            m_caps = !m_caps;
            emit layoutChanged();
        }
        break;
    case K::Language:
        if (m_language == TvKeyboardLanguage::English) {
            m_language = TvKeyboardLanguage::Arabic;
            // Caps is not remembered: coming back to English starts in lower case. The symbol mode
            // is left alone, so switching language there keeps the symbols on screen.
            m_caps = false;
        } else {
            m_language = TvKeyboardLanguage::English;
        }
        emit layoutChanged();
        // Sent after layoutChanged, so that the request is about the new keys; the key that had
        // focus may no longer exist.
        emit focusFirstKeyRequested();
        break;
    case K::ToggleSymbols:
        m_symbolMode = !m_symbolMode;
        emit layoutChanged();
        emit focusFirstKeyRequested();
        break;
    case K::Backspace: removeLastCharacter(); break;
    case K::Clear: clearText(); break;
    case K::Paste: pasteFromClipboard(); break;
    case K::Space: appendCharacter(QStringLiteral(" ")); break;
    case K::Done: submit(); break;
    }
}

// The order of the tests matters, since the first match wins. Key repeats are handled like
// presses, so a held Backspace goes on deleting.
TvKeyboardKeyAction TvKeyboardController::handleKeyEvent(const TvKeyEvent &event)
{
    if (m_closed || event.kind == TvKeyKind::Up)
        return TvKeyboardKeyAction::Ignored;
    // Tested before the back keys and consumed even when the text is empty, so deleting past the
    // start does not close the keyboard.
    if (tv_keyboard::isBackspaceEvent(event)) {
        removeLastCharacter();
        return TvKeyboardKeyAction::Consumed;
    }
    if (TvRemoteKeyMatcher::isBackEvent(event)) {
        // A platform back is not acted on here: TvKeyboardKeyArea turns this answer into its
        // backRequested signal. Other back keys cancel at once.
        if (TvRemoteKeyMatcher::isPlatformPopBackEvent(event))
            return TvKeyboardKeyAction::LeftToPlatform;
        cancel();
        return TvKeyboardKeyAction::Consumed;
    }
    // Has to come before the direct characters, or the shortcut's v could be typed as a letter.
    if (tv_keyboard::isPasteShortcut(event)) {
        pasteFromClipboard();
        return TvKeyboardKeyAction::Consumed;
    }
    switch (TvRemoteKeyMatcher::directionForEvent(event)) {
    case TvDirection::Left: return TvKeyboardKeyAction::MoveLeft;
    case TvDirection::Right: return TvKeyboardKeyAction::MoveRight;
    case TvDirection::Up: return TvKeyboardKeyAction::MoveUp;
    case TvDirection::Down: return TvKeyboardKeyAction::MoveDown;
    case TvDirection::None: break;
    }
    if (tv_keyboard::isSupportedDirectCharacter(event.character)) {
        insertCharacter(event.character);
        return TvKeyboardKeyAction::Consumed;
    }
    return TvKeyboardKeyAction::Ignored;
}

// Takes text of any length, not only one character: a paste arrives here whole.
void TvKeyboardController::appendCharacter(const QString &character)
{
    if (m_closed || character.isEmpty())
        return;
    setText(m_text + character);
}

void TvKeyboardController::removeLastCharacter()
{
    if (m_closed || m_text.isEmpty())
        return;
    setText(tv_keyboard::withoutLastCharacter(m_text));
}

void TvKeyboardController::clearText()
{
    if (m_closed || m_text.isEmpty())
        return;
    setText(QString());
}

namespace {
// Detached: the keyboard may close (and be destroyed) before the clipboard answers.
QCoro::Task<> readClipboardInto(std::shared_ptr<ClipboardService> clipboard, std::shared_ptr<bool> alive,
                                QPointer<TvKeyboardController> target)
{
    std::optional<QString> text;
    // The caller drops the task, so an exception would reach nobody; it is logged and the text
    // stays as it was.
    try {
        auto read = clipboard->readText();
        text = co_await read;
    } catch (...) {
        logDebug(u"TvKeyboard", u"clipboard could not be read");
        co_return;
    }
    // Checked only now, because the controller may have been destroyed during the wait. If it
    // still exists but has closed, appendCharacter drops the text.
    if (!*alive || !target || !text || text->isEmpty())
        co_return;
    target->appendCharacter(*text);
}
} // namespace

void TvKeyboardController::pasteFromClipboard()
{
    if (m_closed || !m_clipboard)
        return;
    // The coroutine goes on after its task object is dropped. It holds its own references to the
    // clipboard and the flag, so neither depends on the controller.
    auto task = readClipboardInto(m_clipboard, m_alive, QPointer<TvKeyboardController>(this));
    Q_UNUSED(task);
}

void TvKeyboardController::setText(QString text)
{
    if (text == m_text)
        return;
    // The direction follows from m_text, so it has to be read before the change. With a
    // left-to-right interface, a first Arabic letter in an empty line turns it, and the direction
    // signal follows the text signal.
    const bool wasRightToLeft = previewRightToLeft();
    m_text = std::move(text);
    emit textChanged();
    if (previewRightToLeft() != wasRightToLeft)
        emit previewDirectionChanged();
}

void TvKeyboardController::setInterfaceRightToLeft(bool rightToLeft)
{
    if (m_interfaceRightToLeft == rightToLeft)
        return;
    m_interfaceRightToLeft = rightToLeft;
    emit previewDirectionChanged();
}

bool TvKeyboardController::previewRightToLeft() const
{
    // Obscured, the line shows only stars: the interface's direction.
    return tv_keyboard::previewLineRightToLeft(m_options.obscureText ? QString() : m_text, m_interfaceRightToLeft);
}

void TvKeyboardController::insertCharacter(const QString &character)
{
    appendCharacter(tv_keyboard::characterToInsert(character, m_caps, m_language, m_symbolMode));
}

// Submitting and cancelling differ only in the flag: the typed text is handed over in both cases.
void TvKeyboardController::close(bool submitted)
{
    if (m_closed)
        return;
    // Set before the signal, so that a handler of finished that closes or edits again has no
    // effect. The result is stored first as well, so handlers can already read it.
    m_closed = true;
    m_result = TvKeyboardEditResult{m_text, submitted};
    emit finished(m_text, submitted);
}

#include "moc_tv_keyboard_model.cpp"
