#pragma once

// The on-screen TV keyboard without its view: layouts, key labels, caps / language / symbol modes,
// text edits, physical-key rules and the dialog's sizing. The QML dialog only draws what
// TvKeyboardController publishes and forwards presses and key events to it.

#include "presentation/utils/tv_key_event.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ClipboardService;

enum class TvKeyboardLanguage { English, Arabic };

enum class TvKeyboardKeyKind { Character, Shift, Language, ToggleSymbols, Backspace, Clear, Paste, Space, Done };

struct TvKeyboardEditResult {
    QString text;
    bool submitted = false;

    bool operator==(const TvKeyboardEditResult &) const = default;
};

struct TvKeyboardKeySpec {
    TvKeyboardKeyKind kind = TvKeyboardKeyKind::Character;
    QString character; // empty for every kind but Character
    int flex = 10;     // share of the row's width

    bool operator==(const TvKeyboardKeySpec &) const = default;
};

using TvKeyboardRow = QList<TvKeyboardKeySpec>;

namespace tv_keyboard {

// The five rows of a layout, keys from the start of the row.
[[nodiscard]] QList<TvKeyboardRow> rows(TvKeyboardLanguage language, bool symbolMode);

// What a key shows: its label and its icon role ("" when it has none).
struct KeyFace {
    QString label;
    QString icon;
};
[[nodiscard]] KeyFace faceOf(const TvKeyboardKeySpec &key, bool caps, TvKeyboardLanguage language, bool symbolMode,
                             bool compact, const QString &doneLabel);

// The character a key or a typed key enters: letters a-z follow caps in English letter mode,
// everything else is entered as it is.
[[nodiscard]] QString characterToInsert(const QString &character, bool caps, TvKeyboardLanguage language,
                                        bool symbolMode);

// The text without its last character: a whole code point, never half of a surrogate pair.
[[nodiscard]] QString withoutLastCharacter(const QString &text);
// One "*" per character (code point) of the text.
[[nodiscard]] QString obscured(const QString &text);
// A typed text that the keyboard takes: exactly one code point above 31 that is not a line break
// or a tab.
[[nodiscard]] bool isSupportedDirectCharacter(const QString &text);

// Logical Backspace or its physical key.
[[nodiscard]] bool isBackspaceEvent(const TvKeyEvent &event);
// The Paste key, or V while Control or Meta is held.
[[nodiscard]] bool isPasteShortcut(const TvKeyEvent &event);

// Sizing of the dialog for a screen of `screen` logical pixels.
struct DialogMetrics {
    bool landscape = true;
    bool compact = false;
    qreal marginHorizontal = 40;
    qreal marginVertical = 24;
    qreal paddingLeft = 18;
    qreal paddingTop = 14;
    qreal paddingRight = 18;
    qreal paddingBottom = 12;
    qreal maxContentWidth = 960;
    qreal previewGap = 14;
    qreal keyHeight = 50;
    qreal keySpacing = 8;
    qreal rowSpacing = 8;
    bool showActionButtons = true;
    // The look of one key.
    qreal iconSize = 18;
    qreal iconGap = 6;
    qreal labelSize = 14;
    qreal cornerRadius = 10;
};
[[nodiscard]] DialogMetrics dialogMetricsFor(QSizeF screen);

} // namespace tv_keyboard

// One key as QML sees it.
class TvKeyboardKey {
    Q_GADGET
    QML_VALUE_TYPE(tvKeyboardKey)
    QML_UNCREATABLE("Keys come from the keyboard controller")
    Q_PROPERTY(int kind READ kind CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(int flex READ flex CONSTANT)
    Q_PROPERTY(int row READ row CONSTANT)
    Q_PROPERTY(int column READ column CONSTANT)
    Q_PROPERTY(int flexBefore READ flexBefore CONSTANT)
    Q_PROPERTY(int rowFlex READ rowFlex CONSTANT)
    Q_PROPERTY(int rowKeyCount READ rowKeyCount CONSTANT)
public:
    TvKeyboardKey() = default;
    TvKeyboardKey(const TvKeyboardKeySpec &spec, tv_keyboard::KeyFace face, int row, int column, int flexBefore = 0,
                  int rowFlex = 0, int rowKeyCount = 0)
        : m_kind(static_cast<int>(spec.kind))
        , m_label(std::move(face.label))
        , m_icon(std::move(face.icon))
        , m_flex(spec.flex)
        , m_row(row)
        , m_column(column)
        , m_flexBefore(flexBefore)
        , m_rowFlex(rowFlex)
        , m_rowKeyCount(rowKeyCount)
    {}
    [[nodiscard]] int kind() const { return m_kind; }
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QString icon() const { return m_icon; }
    [[nodiscard]] int flex() const { return m_flex; }
    [[nodiscard]] int row() const { return m_row; }
    [[nodiscard]] int column() const { return m_column; }
    // Sum of the flex weights of the keys before this one in its row, of the whole row, and the
    // row's number of keys: what places the key (tv_keyboard::keyRect).
    [[nodiscard]] int flexBefore() const { return m_flexBefore; }
    [[nodiscard]] int rowFlex() const { return m_rowFlex; }
    [[nodiscard]] int rowKeyCount() const { return m_rowKeyCount; }

private:
    int m_kind = 0;
    QString m_label;
    QString m_icon;
    int m_flex = 10;
    int m_row = 0;
    int m_column = 0;
    int m_flexBefore = 0;
    int m_rowFlex = 0;
    int m_rowKeyCount = 0;
};

namespace tv_keyboard {
// Where a key sits in a key field `width` wide: each key takes its flex weight's share of the
// row's width less the spaces between keys; rows are `keyHeight` high and `rowSpacing` apart.
// The direction of the preview line: its text's first strong character decides (a Latin text
// typed in an Arabic interface runs left to right); without one, the interface's direction.
[[nodiscard]] bool previewLineRightToLeft(const QString &text, bool interfaceRightToLeft);
// Right to left, a row starts at the right edge.
[[nodiscard]] QRectF keyRect(const TvKeyboardKey &key, qreal width, qreal keyHeight, qreal keySpacing, qreal rowSpacing,
                             bool rightToLeft);
} // namespace tv_keyboard

// What the dialog does with a key event the focused on-screen key did not take.
enum class TvKeyboardKeyAction {
    Ignored,
    Consumed,       // handled here (edit, paste, cancel)
    LeftToPlatform, // a platform back: the page's back request cancels
    MoveLeft,
    MoveRight,
    MoveUp,
    MoveDown,
};

// State of one open keyboard dialog: the edited text, caps, language and symbol mode. The text is
// only appended to or cut at its end. Closes once.
class TvKeyboardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY textChanged)
    Q_PROPERTY(bool showHint READ showHint NOTIFY textChanged)
    Q_PROPERTY(bool caps READ caps NOTIFY layoutChanged)
    Q_PROPERTY(bool arabic READ isArabic NOTIFY layoutChanged)
    Q_PROPERTY(bool symbolMode READ symbolMode NOTIFY layoutChanged)
    Q_PROPERTY(QList<TvKeyboardKey> keys READ keys NOTIFY layoutChanged)
    Q_PROPERTY(int rowCount READ rowCount CONSTANT)
    Q_PROPERTY(bool closed READ isClosed NOTIFY finished)
    // The interface reads right to left (set by the dialog); the preview line's direction.
    Q_PROPERTY(bool interfaceRightToLeft READ interfaceRightToLeft WRITE setInterfaceRightToLeft NOTIFY
                   previewDirectionChanged)
    Q_PROPERTY(bool previewRightToLeft READ previewRightToLeft NOTIFY previewDirectionChanged)
public:
    struct Options {
        QString initialText;
        bool obscureText = false;
        bool startUppercase = false;
        TvKeyboardLanguage language = TvKeyboardLanguage::English;
        QString doneLabel;
        bool compact = false;
    };

    explicit TvKeyboardController(QObject *parent = nullptr);
    TvKeyboardController(Options options, std::shared_ptr<ClipboardService> clipboard, QObject *parent = nullptr);
    ~TvKeyboardController() override;

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QString previewText() const;
    [[nodiscard]] bool showHint() const { return m_text.isEmpty(); }
    [[nodiscard]] bool interfaceRightToLeft() const { return m_interfaceRightToLeft; }
    void setInterfaceRightToLeft(bool rightToLeft);
    // The caret goes where the next character goes: after the text's end in its own direction.
    [[nodiscard]] bool previewRightToLeft() const;
    [[nodiscard]] bool caps() const { return m_caps; }
    [[nodiscard]] bool isArabic() const { return m_language == TvKeyboardLanguage::Arabic; }
    [[nodiscard]] TvKeyboardLanguage language() const { return m_language; }
    [[nodiscard]] bool symbolMode() const { return m_symbolMode; }
    [[nodiscard]] QList<TvKeyboardKey> keys() const;
    [[nodiscard]] int rowCount() const { return 5; }
    [[nodiscard]] bool isClosed() const { return m_closed; }
    [[nodiscard]] std::optional<TvKeyboardEditResult> result() const { return m_result; }

    // A tap or OK on the key at (row, column) of the current layout.
    Q_INVOKABLE void pressKey(int row, int column);
    // A physical key event (down or repeat) the focused key did not consume.
    TvKeyboardKeyAction handleKeyEvent(const TvKeyEvent &event);

    Q_INVOKABLE void appendCharacter(const QString &character);
    Q_INVOKABLE void removeLastCharacter();
    Q_INVOKABLE void clearText();
    // Appends the clipboard's text when it holds some; a text that arrives after closing is dropped.
    Q_INVOKABLE void pasteFromClipboard();
    Q_INVOKABLE void submit() { close(true); }
    Q_INVOKABLE void cancel() { close(false); }

signals:
    void textChanged();
    void previewDirectionChanged();
    void layoutChanged();
    // Focus goes back to the first key of the first row (after a language or mode change).
    void focusFirstKeyRequested();
    // Emitted once, when the dialog closes with its result.
    void finished(const QString &text, bool submitted);

private:
    void setText(QString text);
    void insertCharacter(const QString &character);
    void close(bool submitted);

    Options m_options;
    std::shared_ptr<ClipboardService> m_clipboard;
    QString m_text;
    bool m_caps = false;
    TvKeyboardLanguage m_language = TvKeyboardLanguage::English;
    bool m_symbolMode = false;
    bool m_closed = false;
    bool m_interfaceRightToLeft = false;
    std::optional<TvKeyboardEditResult> m_result;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
