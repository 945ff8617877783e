import QtQuick
import Orvane

// One section's page of the sections shell, built while `active`. The placeholder page reads its
// section from this loader: this Qt's Loader cannot build a bound component, so nothing inside
// reaches an outer id.
Loader {
    id: sectionLoader

    required property var modelData

    sourceComponent: modelData.index === 0 ? liveTvPage
                   : modelData.index === 1 ? moviesPage
                   : modelData.index === 2 ? seriesPage
                   : modelData.index === 3 ? settingsPage : placeholderPage

    Component {
        id: liveTvPage
        LiveTvScreen { objectName: "section_page_0" }
    }
    Component {
        id: moviesPage
        MoviesScreen { objectName: "section_page_1" }
    }
    Component {
        id: seriesPage
        SeriesScreen { objectName: "section_page_2" }
    }
    Component {
        id: settingsPage
        SettingsScreen {}
    }
    Component {
        id: placeholderPage
        SectionPlaceholderPage {
            readonly property var section: (parent as SectionPageLoader).modelData
            sectionIndex: section.index
            title: qsTranslate(section.key, section.label)
            glyph: section.glyph
            accent: section.accent
        }
    }
}
