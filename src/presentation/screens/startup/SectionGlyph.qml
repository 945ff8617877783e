import QtQuick

// Small line icons drawn without image assets: the sections (tv, movies, series, settings),
// the phone, the status icons (sync, verified, error) and the account icons (account,
// account_outline). `filled` draws the filled form where there is one.
Canvas {
    id: glyph
    property string kind: "tv"
    property color colour: Theme.light
    property bool filled: false
    property real lineWidth: Math.max(1.5, Math.min(width, height) / 12)

    onKindChanged: requestPaint()
    onColourChanged: requestPaint()
    onFilledChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function roundRect(ctx, x, y, w, h, r) {
        ctx.beginPath()
        ctx.moveTo(x + r, y)
        ctx.arcTo(x + w, y, x + w, y + h, r)
        ctx.arcTo(x + w, y + h, x, y + h, r)
        ctx.arcTo(x, y + h, x, y, r)
        ctx.arcTo(x, y, x + w, y, r)
        ctx.closePath()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const s = Math.min(width, height)
        const ox = (width - s) / 2
        const oy = (height - s) / 2
        ctx.translate(ox, oy)
        ctx.strokeStyle = colour
        ctx.fillStyle = colour
        ctx.lineWidth = lineWidth
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        const u = s / 24
        switch (kind) {
        case "tv":
            roundRect(ctx, 2 * u, 5 * u, 20 * u, 13 * u, 2 * u)
            filled ? ctx.fill() : ctx.stroke()
            ctx.beginPath(); ctx.moveTo(8 * u, 21 * u); ctx.lineTo(16 * u, 21 * u); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(9 * u, 1.5 * u); ctx.lineTo(12 * u, 4.5 * u); ctx.lineTo(15 * u, 1.5 * u); ctx.stroke()
            break
        case "series":
            roundRect(ctx, 3 * u, 7 * u, 18 * u, 13 * u, 2 * u)
            filled ? ctx.fill() : ctx.stroke()
            ctx.beginPath(); ctx.moveTo(5 * u, 4 * u); ctx.lineTo(19 * u, 4 * u); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(7 * u, 1.5 * u); ctx.lineTo(17 * u, 1.5 * u); ctx.stroke()
            break
        case "movies":
            roundRect(ctx, 2 * u, 9 * u, 20 * u, 12 * u, 1.5 * u)
            filled ? ctx.fill() : ctx.stroke()
            ctx.beginPath(); ctx.moveTo(2.5 * u, 6.5 * u); ctx.lineTo(20.5 * u, 2.5 * u); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(7 * u, 5.5 * u); ctx.lineTo(9 * u, 8.5 * u); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(13 * u, 4.2 * u); ctx.lineTo(15 * u, 7.2 * u); ctx.stroke()
            break
        case "settings":
            ctx.beginPath()
            for (let i = 0; i < 8; ++i) {
                const a = i * Math.PI / 4
                ctx.moveTo(12 * u + Math.cos(a) * 6 * u, 12 * u + Math.sin(a) * 6 * u)
                ctx.lineTo(12 * u + Math.cos(a) * 10 * u, 12 * u + Math.sin(a) * 10 * u)
            }
            ctx.stroke()
            ctx.beginPath(); ctx.arc(12 * u, 12 * u, 7 * u, 0, 2 * Math.PI); filled ? ctx.fill() : ctx.stroke()
            ctx.beginPath(); ctx.arc(12 * u, 12 * u, 2.5 * u, 0, 2 * Math.PI); ctx.stroke()
            break
        case "phone":
            roundRect(ctx, 6 * u, 1.5 * u, 12 * u, 21 * u, 2.5 * u)
            filled ? ctx.fill() : ctx.stroke()
            ctx.beginPath(); ctx.moveTo(10.5 * u, 19 * u); ctx.lineTo(13.5 * u, 19 * u); ctx.stroke()
            break
        case "sync":
            ctx.beginPath(); ctx.arc(12 * u, 12 * u, 8 * u, Math.PI * 1.15, Math.PI * 1.95); ctx.stroke()
            ctx.beginPath(); ctx.arc(12 * u, 12 * u, 8 * u, Math.PI * 0.15, Math.PI * 0.95); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(19.5 * u, 4 * u); ctx.lineTo(19.8 * u, 9 * u); ctx.lineTo(15 * u, 8.5 * u); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(4.5 * u, 20 * u); ctx.lineTo(4.2 * u, 15 * u); ctx.lineTo(9 * u, 15.5 * u); ctx.stroke()
            break
        case "verified":
            ctx.beginPath(); ctx.arc(12 * u, 12 * u, 10 * u, 0, 2 * Math.PI); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(7 * u, 12.5 * u); ctx.lineTo(10.5 * u, 16 * u); ctx.lineTo(17 * u, 8.5 * u); ctx.stroke()
            break
        case "error":
            ctx.beginPath(); ctx.arc(12 * u, 12 * u, 10 * u, 0, 2 * Math.PI); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(12 * u, 6.5 * u); ctx.lineTo(12 * u, 13.5 * u); ctx.stroke()
            ctx.beginPath(); ctx.arc(12 * u, 17 * u, 0.6 * u, 0, 2 * Math.PI); ctx.stroke()
            break
        case "refresh":
            ctx.beginPath(); ctx.arc(12 * u, 12 * u, 8 * u, Math.PI * 0.2, Math.PI * 1.8); ctx.stroke()
            ctx.beginPath(); ctx.moveTo(20 * u, 4 * u); ctx.lineTo(19.5 * u, 9.5 * u); ctx.lineTo(14 * u, 9 * u); ctx.stroke()
            break
        case "account":
        case "account_outline":
            ctx.beginPath(); ctx.arc(12 * u, 8 * u, 4.5 * u, 0, 2 * Math.PI)
            kind === "account" ? ctx.fill() : ctx.stroke()
            ctx.beginPath(); ctx.moveTo(3.5 * u, 21 * u)
            ctx.bezierCurveTo(4 * u, 14 * u, 20 * u, 14 * u, 20.5 * u, 21 * u)
            ctx.closePath()
            kind === "account" ? ctx.fill() : ctx.stroke()
            break
        }
    }
}
