import QtQuick
import Orvane

// The four drop-down fields of the filter menu (genre, language, year, rating) over the menu's
// working copy: one row from 950 wide, two by two from 640, else one per line.
Flow {
    id: bar

    required property LibraryFilterMenuState menu
    readonly property real fieldWidth: menu.barFieldWidth(width)

    spacing: 10

    LibraryFilterField {
        id: genreField
        objectName: "libraryFilterGenre"
        width: bar.fieldWidth
        labelText: bar.menu.genreLabel
        options: bar.menu.genreItems
        currentIndex: bar.menu.genreIndex
        onActivated: index => bar.menu.chooseGenre(index)
    }
    LibraryFilterField {
        objectName: "libraryFilterLanguage"
        width: bar.fieldWidth
        labelText: bar.menu.languageLabel
        options: bar.menu.languageItems
        currentIndex: bar.menu.languageIndex
        onActivated: index => bar.menu.chooseLanguage(index)
    }
    LibraryFilterField {
        objectName: "libraryFilterYear"
        width: bar.fieldWidth
        labelText: bar.menu.yearLabel
        options: bar.menu.yearItems
        currentIndex: bar.menu.yearIndex
        onActivated: index => bar.menu.chooseYear(index)
    }
    LibraryFilterField {
        objectName: "libraryFilterRating"
        width: bar.fieldWidth
        labelText: bar.menu.ratingLabel
        options: bar.menu.ratingItems
        currentIndex: bar.menu.ratingIndex
        onActivated: index => bar.menu.chooseRating(index)
    }

    function focusFirst() { genreField.forceActiveFocus() }
}
