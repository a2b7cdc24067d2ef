#pragma once

// Checks of a laid-out window as the operator meets it: named places (controls, drawn texts)
// that must stay inside their window and apart from each other. Header-only.

#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "DlgCtrlBar.h"

namespace layoutchecks {

struct Place {
    std::string name;
    QRect rect;
};

// The shown direct children of `parent`, each named by its object name or, without one, its
// class and place in the list.
inline std::vector<Place> ShownChildren(const QWidget* parent) {
    std::vector<Place> places;
    int i = 0;
    for (const QObject* object : parent->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisibleTo(parent))
            continue;
        std::string name = child->objectName().toStdString();
        if (name.empty())
            name = std::string(child->metaObject()->className()) + "#" + std::to_string(i);
        places.push_back({name, child->geometry()});
        ++i;
    }
    return places;
}

// What is wrong with the places: each one empty or reaching out of `bounds`, and each pair
// that overlaps. Empty when all is well.
inline std::vector<std::string> Faults(const std::vector<Place>& places, const QRect& bounds) {
    const auto text = [](const Place& p) {
        const QRect& r = p.rect;
        return p.name + " (" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
    };
    std::vector<std::string> faults;
    for (size_t i = 0; i < places.size(); ++i) {
        if (places[i].rect.isEmpty())
            faults.push_back(text(places[i]) + " is empty");
        else if (!bounds.contains(places[i].rect))
            faults.push_back(text(places[i]) + " leaves its window");
        for (size_t j = i + 1; j < places.size(); ++j) {
            if (places[i].rect.intersects(places[j].rect))
                faults.push_back(text(places[i]) + " overlaps " + text(places[j]));
        }
    }
    return faults;
}

// The control bar's controls and the texts it draws, where they stand.
inline std::vector<Place> CtrlBarPlaces(const CDlgCtrlBar& bar) {
    std::vector<Place> places = ShownChildren(&bar);
    const CDlgCtrlBar::TextPlaces texts = bar.PlaceTexts();
    const std::pair<const char*, QRect> drawn[] = {{"speed text", texts.speed},
                                                   {"span text", texts.span},
                                                   {"clock text", texts.clock},
                                                   {"position text", texts.position}};
    for (const auto& [name, rect] : drawn) {
        if (!rect.isEmpty())
            places.push_back({name, rect});
    }
    return places;
}

// The faults as one line each, for a test's message.
inline std::string Lines(const std::vector<std::string>& faults) {
    std::string lines;
    for (const std::string& fault : faults)
        lines += fault + "\n";
    return lines;
}

}  // namespace layoutchecks
