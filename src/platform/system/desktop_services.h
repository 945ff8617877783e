/*
 * Puts small interfaces between the program and the desktop: clipboard text, preferred locales,
 * held modifier keys and quitting. Each has a system implementation that asks Qt and a fake that
 * answers from values set by the caller, or counts requests, without touching the desktop. Code
 * that takes the interface can therefore run against either one.
 */
#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The clipboard's plain text. UI thread only.
class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    // None when the clipboard holds no text.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> readText() = 0;
};

class SystemClipboardService final : public ClipboardService {
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> readText() override;
};

class FakeClipboardService final : public ClipboardService {
public:
    // Passing none imitates a clipboard without text, which is also the state before the first
    // call.
    void setText(std::optional<QString> text) { m_text = std::move(text); }
    [[nodiscard]] QCoro::Task<std::optional<QString>> readText() override;

private:
    std::optional<QString> m_text;
};

// The platform's preferred locales, most preferred first, as BCP 47 names ("de-DE", "en").
class LocaleService {
public:
    virtual ~LocaleService() = default;
    [[nodiscard]] virtual QStringList preferredLocales() const = 0;
};

class SystemLocaleService final : public LocaleService {
public:
    [[nodiscard]] QStringList preferredLocales() const override;
};

class FakeLocaleService final : public LocaleService {
public:
    explicit FakeLocaleService(QStringList locales = {QStringLiteral("en-US")})
        : m_locales(std::move(locales))
    {}
    [[nodiscard]] QStringList preferredLocales() const override { return m_locales; }
    void setPreferredLocales(QStringList locales) { m_locales = std::move(locales); }

private:
    QStringList m_locales;
};

// Which modifier keys are held now.
class ModifierKeyState {
public:
    virtual ~ModifierKeyState() = default;
    [[nodiscard]] virtual Qt::KeyboardModifiers modifiers() const = 0;
    // These checks are built on modifiers(), so an implementation supplies only that. Each tests
    // its own flag and ignores the rest: with Ctrl and Shift held, both checks are true. By
    // default Qt on macOS reports the Command key as ControlModifier and the Control key as
    // MetaModifier.
    [[nodiscard]] bool isControlPressed() const { return modifiers().testFlag(Qt::ControlModifier); }
    [[nodiscard]] bool isMetaPressed() const { return modifiers().testFlag(Qt::MetaModifier); }
    [[nodiscard]] bool isShiftPressed() const { return modifiers().testFlag(Qt::ShiftModifier); }
    [[nodiscard]] bool isAltPressed() const { return modifiers().testFlag(Qt::AltModifier); }
};

class SystemModifierKeyState final : public ModifierKeyState {
public:
    [[nodiscard]] Qt::KeyboardModifiers modifiers() const override;
};

class FakeModifierKeyState final : public ModifierKeyState {
public:
    void setModifiers(Qt::KeyboardModifiers modifiers) { m_modifiers = modifiers; }
    [[nodiscard]] Qt::KeyboardModifiers modifiers() const override { return m_modifiers; }

private:
    // Starts with no flag set, so no key counts as held until setModifiers() is called.
    Qt::KeyboardModifiers m_modifiers;
};

// Closes the application on the user's confirmed request.
class ApplicationCloser {
public:
    virtual ~ApplicationCloser() = default;
    virtual void closeApplication() = 0;
};

// Quits the event loop on its next turn, so the caller's stack unwinds first.
class SystemApplicationCloser final : public ApplicationCloser {
public:
    void closeApplication() override;
};

class FakeApplicationCloser final : public ApplicationCloser {
public:
    // Only counts, so the process keeps running and a test can check how often closing was
    // requested.
    void closeApplication() override { ++m_closeRequests; }
    [[nodiscard]] int closeRequests() const { return m_closeRequests; }

private:
    int m_closeRequests = 0;
};
