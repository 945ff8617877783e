#pragma once

// The shared modal bottom sheet and confirm dialog, each answering C++ through an awaitable
// result the way the on-screen keyboard does:
//
//     ConfirmDialogRequest ask{trKey("clear_favorites", "Clear Favorites"), message,
//                              trKey("clear", "Clear"), trKey("cancel", "Cancel")};
//     auto task = showConfirmDialog(item, ask);
//     const bool confirmed = co_await std::move(task);       // then check your liveness token
//
//     ModalBottomSheetRequest sheet;
//     sheet.rows = {{QString(), title, trKey("favorites", "Favorites"), std::nullopt},
//                   {u"favorite"_s, trKey("add_to_favorites", "Add to favorites"), {}, true},
//                   {u"close"_s, trKey("cancel", "Cancel"), {}, false}};
//     auto answer = showModalBottomSheet(item, sheet);
//     const std::optional<QVariant> chosen = co_await std::move(answer);
//
// The confirm dialog (ConfirmDialog.qml): the title, the content text and two framed actions,
// the cancel action first and focused, then the filled confirm action; a tap outside, Escape or
// any back key answers false. The bottom sheet (ModalBottomSheet.qml): rows at the bottom of
// the window, as tall as its content; a row with an answer closes the sheet with it, a row
// without one (a header) takes no focus; the first row with an answer takes focus; a tap
// outside or back closes it with none. When either closes, focus goes back to the element that
// had it before, unless the caller moved it elsewhere meanwhile.

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

// What a modal popup answers: settles once, with a value or with none (dismissed, or removed
// with its window).
class ModalAnswer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the popup openers")

public:
    explicit ModalAnswer(QObject *parent = nullptr)
        : QObject(parent)
    {}

    [[nodiscard]] bool isSettled() const { return m_settled; }

public slots:
    void answer(const QVariant &value);
    void dismiss();

signals:
    // Fires once: `answered` false for a dismissal (value invalid).
    void finished(const QVariant &value, bool answered);

private:
    bool m_settled = false;
};

struct ModalSheetRow {
    QString icon; // an AppIcon name, or empty
    QString title;
    QString subtitle;               // or empty
    std::optional<QVariant> answer; // none: a header row that does nothing
};

// The rows of one bottom sheet for its view.
class ModalSheetRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showModalBottomSheet")

public:
    enum Role { IconRole = Qt::UserRole + 1, TitleRole, SubtitleRole, ActionableRole };

    explicit ModalSheetRowsModel(QList<ModalSheetRow> rows, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // The answer of `row` (invalid for a header row or out of range).
    [[nodiscard]] Q_INVOKABLE QVariant answerAt(int row) const;
    // The first row that answers, or -1.
    [[nodiscard]] Q_INVOKABLE int firstActionableRow() const;

private:
    QList<ModalSheetRow> m_rows;
};

struct ConfirmDialogRequest {
    QString title;
    QString content;
    QString confirmLabel;
    QString cancelLabel;
};

struct ModalBottomSheetRequest {
    QList<ModalSheetRow> rows;
};

// Open the popup over the window of `context` and return its answer object (owned by the
// popup, which deletes itself once closed). Null when `context` has no window or QML engine.
ModalAnswer *openConfirmDialog(QQuickItem *context, const ConfirmDialogRequest &request);
ModalAnswer *openModalBottomSheet(QQuickItem *context, const ModalBottomSheetRequest &request);

// Any popup type of the Orvane module with a `required property ModalAnswer answer` and a
// `rightToLeft` property, opened the same way.
ModalAnswer *openModalPopup(QQuickItem *context, const QByteArray &typeName, QVariantMap properties);

// True only when the confirm action was chosen.
QCoro::Task<bool> showConfirmDialog(QQuickItem *context, ConfirmDialogRequest request);
// The chosen row's answer; none when dismissed or removed.
QCoro::Task<std::optional<QVariant>> showModalBottomSheet(QQuickItem *context, ModalBottomSheetRequest request);
// Waits for `answer` to settle; none when it was dismissed or deleted first.
QCoro::Task<std::optional<QVariant>> awaitModalAnswer(ModalAnswer *answer);

// QML's way in: `AppModals.confirm(item, { title, content, confirmLabel, cancelLabel })` and
// `AppModals.sheet(item, [{ icon, title, subtitle, answer }, ...])` (a row without `answer` is a
// header) return the ModalAnswer; connect to its `finished(value, answered)`.
class AppModalsOpener : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppModals)
    QML_SINGLETON

public:
    explicit AppModalsOpener(QObject *parent = nullptr)
        : QObject(parent)
    {}

    Q_INVOKABLE ModalAnswer *confirm(QQuickItem *context, const QVariantMap &options);
    Q_INVOKABLE ModalAnswer *sheet(QQuickItem *context, const QVariantList &rows);
};
