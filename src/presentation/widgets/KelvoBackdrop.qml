import QtQuick
import Orvane

// The decorative background of the splash, launcher, hub, mode choice and login: a diagonal
// gradient, three pre-blurred glow orbs and a vertical veil, with the content drawn above.
Item {
    id: root

    default property alias content: holder.data

    DiagonalGradient {
        anchors.fill: parent
        colors: Theme.backdropGradient
        stops: [0, 0.5, 1]
    }

    Item {
        anchors.fill: parent
        clip: true

        // Each anchor box is the orb's circle placed by the table, then shifted.
        Item {
            id: topLeft
            width: 340; height: 340
            x: -90; y: -70
            GlowOrb { anchors.centerIn: parent; diameter: 340; color: Theme.primary }
        }
        Item {
            width: 300; height: 300
            x: root.width - width + 120
            y: (root.height - height) / 2 - 30
            GlowOrb { anchors.centerIn: parent; diameter: 300; color: Theme.secondary }
        }
        Item {
            width: 280; height: 280
            x: -40
            y: root.height - height + 120
            GlowOrb { anchors.centerIn: parent; diameter: 280; color: Theme.backdropOrbViolet }
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.alpha(Theme.light, 0.02) }
            GradientStop { position: 0.5; color: "transparent" }
            GradientStop { position: 1; color: Theme.alpha(Theme.dark, 0.14) }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
