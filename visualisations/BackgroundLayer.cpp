/*
 * Answers two questions about a track's visualisation list: whether any background layer in it is
 * shown, and where a new layer should be inserted. underStripsIndex starts from underNotesIndex
 * and steps back over the drum strips just before that position. For example, in [salience, drum,
 * drum, editor] the notes index is 3 and the strips index is 1.
 */
#include "visualisations/BackgroundLayer.h"

#include "visualisations/Drumtrans.h"
#include "visualisations/Visualisation.h"

#include <algorithm>

bool BackgroundLayer::anyShown(const std::vector<Visualisation*>& list)
{
    return std::any_of(list.begin(), list.end(), [](Visualisation* visualisation) {
        const BackgroundLayer* layer = dynamic_cast<const BackgroundLayer*>(visualisation);
        return layer && layer->isBackgroundShown();
    });
}

std::size_t BackgroundLayer::underNotesIndex(const std::vector<Visualisation*>& list, const Visualisation* editor)
{
    auto found = std::find(list.begin(), list.end(), editor);
    if (editor && found != list.end())
        return static_cast<std::size_t>(found - list.begin());
    std::size_t index = 0;
    // Without the editor, the index goes after the last background layer, or 0 when the list has
    // none.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (dynamic_cast<const BackgroundLayer*>(list[i]))
            index = i + 1;
    return index;
}

std::size_t BackgroundLayer::underStripsIndex(const std::vector<Visualisation*>& list, const Visualisation* editor)
{
    std::size_t index = underNotesIndex(list, editor);
    // Steps back only over drum strips that lie directly before the index, and stops at the first
    // visualisation that is not one.
    while (index > 0 && dynamic_cast<const Drumtrans*>(list[index - 1]))
        --index;
    return index;
}
