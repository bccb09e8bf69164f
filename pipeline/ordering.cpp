// Far-to-near ordering of the draw list by each face's mean camera distance: there is no
// depth buffer, so nearer faces must be drawn over farther ones.
#include "pipeline.h"

namespace {

float Key(const Scene& scene, int p) {
    return scene.Faces[scene.Draw_List[p]].Distance;
}

}  // namespace

// A partition sort with the first element's key as pivot, descending. Neither scan needs a
// bound of its own: the first pass stops at lo at the latest, where the pivot's key stands,
// and after a swap positions i and j + 1 hold keys that stop the next scans. Equal keys are
// swapped too, so their relative order is not kept. Calls nest at most hi - lo deep (329 for a
// full list, reached on sorted lists and on equal keys), so the frame holds only the locals
// below: a few hundred bytes of stack in all.
void Sort_Faces(Scene& scene, std::int16_t lo, std::int16_t hi) {
    const float pivot = Key(scene, lo);  // a copy: it does not follow the element when it moves
    int i = lo;
    int j = hi;
    if (lo < hi) {
        for (;;) {
            while (Key(scene, j) < pivot) --j;
            while (Key(scene, i) > pivot) ++i;
            if (i >= j) break;
            const std::int16_t swapped = scene.Draw_List[i];
            scene.Draw_List[i] = scene.Draw_List[j];
            scene.Draw_List[j] = swapped;
            --j;
            if (i >= j) break;
        }
        if (j > lo) Sort_Faces(scene, lo, static_cast<std::int16_t>(j));
    }
    if (j + 1 < hi) Sort_Faces(scene, static_cast<std::int16_t>(j + 1), hi);
}
