/*
 * Opens modal popups written in QML and brings their answers to C++ coroutines and QML callers.
 * The openers all lead to openModalPopupOfType, which creates the popup, makes a ModalAnswer its
 * child and returns that object. The popup settles it with a value, or its closing settles it as a
 * dismissal; the first of the two counts. awaitModalAnswer turns the single finished signal into a
 * result, so it has to be called before the answer settles.
 */
#include "presentation/widgets/modal_popups.h"

#include "presentation/utils/tv_directional_focus.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <QCoroSignal>

#include <memory>

void ModalAnswer::answer(const QVariant &value)
{
    if (m_settled)
        return;
    // Set before the signal, so a slot that closes the popup in response cannot settle the answer
    // again.
    m_settled = true;
    emit finished(value, true);
}

void ModalAnswer::dismiss()
{
    // A popup that closes after answering also gets here, through its closed signal; the value
    // already given stands.
    if (m_settled)
        return;
    m_settled = true;
    emit finished(QVariant(), false);
}

ModalSheetRowsModel::ModalSheetRowsModel(QList<ModalSheetRow> rows, QObject *parent)
    : QAbstractListModel(parent)
    , m_rows(std::move(rows))
{}

// The list is flat: a valid parent is itself a row, and rows have no children.
int ModalSheetRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ModalSheetRowsModel::data(const QModelIndex &index, int role) const
{
    // Turns away an index of another model, past the end or with a parent, so at() below stays in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ModalSheetRow &row = m_rows.at(index.row());
    switch (role) {
    case IconRole: return row.icon;
    case TitleRole: return row.title;
    case SubtitleRole: return row.subtitle;
    // The view learns only whether the row answers; the value itself comes from answerAt.
    case ActionableRole: return row.answer.has_value();
    default: return {};
    }
}

QHash<int, QByteArray> ModalSheetRowsModel::roleNames() const
{
    return {{IconRole, "icon"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {ActionableRole, "actionable"}};
}

QVariant ModalSheetRowsModel::answerAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).answer)
        return {};
    return *m_rows.at(row).answer;
}

int ModalSheetRowsModel::firstActionableRow() const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).answer)
            return i;
    return -1;
}

namespace {

// Creates `typeName` of the Orvane module as a popup over the window of `context`, with the
// answer object and `properties`, opens it and returns the answer.
ModalAnswer *openModalPopupOfType(QQuickItem *context, const QByteArray &typeName, QVariantMap properties,
                                  QObject *ownedByPopup = nullptr)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow *window = context ? context->window() : nullptr;
    if (!engine || !window) {
        qWarning("AppModals: no window or engine to open %s in", typeName.constData());
        // This function takes the object over, so each early return deletes it; on success it
        // becomes the popup's child.
        delete ownedByPopup;
        return nullptr;
    }
    QQmlComponent component(engine);
    // For ConfirmDialog the document is the import line followed by "ConfirmDialog {}"; the URL
    // names it in error messages.
    component.setData("import Orvane\n" + typeName + " {}\n",
                      QUrl(QStringLiteral("qrc:/Orvane/%1Loader.qml").arg(QString::fromLatin1(typeName))));
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        delete ownedByPopup;
        return nullptr;
    }
    auto *answer = new ModalAnswer;
    properties.insert(QStringLiteral("parent"), QVariant::fromValue<QObject *>(window->contentItem()));
    // Passed at creation because the popup types declare it as a required property.
    properties.insert(QStringLiteral("answer"), QVariant::fromValue(answer));
    // Popups are outside the root view's mirroring: the content follows the application's direction.
    properties.insert(QStringLiteral("rightToLeft"), QGuiApplication::layoutDirection() == Qt::RightToLeft);
    QObject *popup = component.createWithInitialProperties(properties);
    if (!popup) {
        qWarning().noquote() << component.errorString();
        // The answer gets its parent only further down, so here it must be deleted by hand.
        delete answer;
        delete ownedByPopup;
        return nullptr;
    }
    // Keeps the QML garbage collector off the popup, which goes by deleteLater or with its parent.
    QQmlEngine::setObjectOwnership(popup, QQmlEngine::CppOwnership);
    answer->setParent(popup);
    if (ownedByPopup)
        ownedByPopup->setParent(popup);
    // If the window goes while the popup is open, the popup and its answer are destroyed with it.
    popup->setParent(window->contentItem());
    // A popup closed any way other than by an answer is a dismissal.
    QObject::connect(popup, SIGNAL(closed()), answer, SLOT(dismiss()));
    // Deferred, because the popup is still emitting closed when this slot is called.
    QObject::connect(popup, SIGNAL(closed()), popup, SLOT(deleteLater()));
    // Read before open, which can move the focus. Both pointers are guarded, since either item may
    // be deleted before the queued call below runs.
    QPointer<QQuickItem> before = window->activeFocusItem();
    QPointer<QQuickItem> content = popup->property("contentItem").value<QQuickItem *>();
    // The window is the receiver, so the queued call still runs when the popup and its answer are
    // already gone.
    QObject::connect(
        answer, &ModalAnswer::finished, window,
        [before, content, window] { TvDirectionalFocus::restoreFocusAfterPopup(window, before, content); },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(popup, "open");
    return answer;
}

// Settles once: with the answer's value, or with none when it is dismissed or destroyed.
class ModalAnswerWaiter : public QObject {
    Q_OBJECT
public:
    explicit ModalAnswerWaiter(ModalAnswer *answer)
    {
        connect(answer, &ModalAnswer::finished, this, [this](const QVariant &value, bool answered) {
            settle(answered ? std::optional<QVariant>(value) : std::nullopt);
        });
        // Covers a popup removed with its window before it closed; without this the coroutine
        // would never resume.
        connect(answer, &QObject::destroyed, this, [this] { settle(std::nullopt); });
    }
    std::optional<QVariant> result;

signals:
    void done();

private:
    void settle(std::optional<QVariant> value)
    {
        // The answer's destruction can follow its finished signal, and done must not fire twice.
        if (m_settled)
            return;
        m_settled = true;
        // Stored before done, because the coroutine resumes from that signal and reads the result.
        result = std::move(value);
        emit done();
    }
    bool m_settled = false;
};

} // namespace

ModalAnswer *openModalPopup(QQuickItem *context, const QByteArray &typeName, QVariantMap properties)
{
    return openModalPopupOfType(context, typeName, std::move(properties));
}

ModalAnswer *openConfirmDialog(QQuickItem *context, const ConfirmDialogRequest &request)
{
    return openModalPopupOfType(context, QByteArrayLiteral("ConfirmDialog"),
                                {{QStringLiteral("titleText"), request.title},
                                 {QStringLiteral("contentText"), request.content},
                                 {QStringLiteral("confirmLabel"), request.confirmLabel},
                                 {QStringLiteral("cancelLabel"), request.cancelLabel}});
}

ModalAnswer *openModalBottomSheet(QQuickItem *context, const ModalBottomSheetRequest &request)
{
    // Has no parent here: openModalPopupOfType either hands it to the popup or deletes it.
    auto *rows = new ModalSheetRowsModel(request.rows);
    return openModalPopupOfType(context, QByteArrayLiteral("ModalBottomSheet"),
                                {{QStringLiteral("rows"), QVariant::fromValue(rows)}}, rows);
}

QCoro::Task<std::optional<QVariant>> awaitModalAnswer(ModalAnswer *answer)
{
    if (!answer || answer->isSettled())
        co_return std::nullopt;
    auto waiter = std::make_unique<ModalAnswerWaiter>(answer);
    auto waiting = qCoro(waiter.get(), &ModalAnswerWaiter::done);
    co_await std::move(waiting);
    std::optional<QVariant> result = waiter->result;
    // Resumed from inside the waiter's own signal: it goes once that emission has returned.
    waiter.release()->deleteLater();
    co_return result;
}

QCoro::Task<bool> showConfirmDialog(QQuickItem *context, ConfirmDialogRequest request)
{
    auto waiting = awaitModalAnswer(openConfirmDialog(context, request));
    const std::optional<QVariant> result = co_await std::move(waiting);
    // No popup, a dismissal and an answer of false all come out as false.
    co_return result && result->toBool();
}

QCoro::Task<std::optional<QVariant>> showModalBottomSheet(QQuickItem *context, ModalBottomSheetRequest request)
{
    auto waiting = awaitModalAnswer(openModalBottomSheet(context, request));
    co_return co_await std::move(waiting);
}

ModalAnswer *AppModalsOpener::confirm(QQuickItem *context, const QVariantMap &options)
{
    ConfirmDialogRequest request;
    request.title = options.value(QStringLiteral("title")).toString();
    request.content = options.value(QStringLiteral("content")).toString();
    request.confirmLabel = options.value(QStringLiteral("confirmLabel")).toString();
    request.cancelLabel = options.value(QStringLiteral("cancelLabel")).toString();
    ModalAnswer *answer = openConfirmDialog(context, request);
    // The popup owns the answer, so it must not be collected when the script drops its reference.
    if (answer)
        QQmlEngine::setObjectOwnership(answer, QQmlEngine::CppOwnership);
    return answer;
}

ModalAnswer *AppModalsOpener::sheet(QQuickItem *context, const QVariantList &rows)
{
    ModalBottomSheetRequest request;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        ModalSheetRow sheetRow{row.value(QStringLiteral("icon")).toString(),
                               row.value(QStringLiteral("title")).toString(),
                               row.value(QStringLiteral("subtitle")).toString(), std::nullopt};
        // The key's presence decides, not its value: a row whose answer is false or 0 can still be
        // chosen.
        if (row.contains(QStringLiteral("answer")))
            sheetRow.answer = row.value(QStringLiteral("answer"));
        request.rows.append(sheetRow);
    }
    ModalAnswer *answer = openModalBottomSheet(context, request);
    if (answer)
        QQmlEngine::setObjectOwnership(answer, QQmlEngine::CppOwnership);
    return answer;
}

#include "modal_popups.moc"

#include "moc_modal_popups.cpp"
