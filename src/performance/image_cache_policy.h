// Bounded, asynchronous network image cache used by every poster, cover and still in the QML views.
