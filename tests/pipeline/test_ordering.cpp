// Far-to-near ordering: the listed outcomes, including those of equal keys, a property check
// over random lists, and the deepest recursion on a bounded stack.
#include <pthread.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pipeline_fixture.h"

namespace pipeline_test {
namespace {

// Faces and keys by list position: position p holds face Faces_In[p - 1] with Distance
// Keys[p - 1]. Returns the face numbers at positions 1..n after Sort_Faces(lo, hi).
std::vector<int> Sorted(const std::vector<int>& faces, const std::vector<float>& keys, int lo, int hi) {
    auto scene = std::make_unique<Scene>();
    for (std::size_t p = 0; p < faces.size(); ++p) {
        scene->Draw_List[p + 1] = static_cast<std::int16_t>(faces[p]);
        scene->Faces[faces[p]].Distance = keys[p];
    }
    scene->Visible_Count = static_cast<std::int16_t>(faces.size());
    Sort_Faces(*scene, static_cast<std::int16_t>(lo), static_cast<std::int16_t>(hi));
    std::vector<int> out;
    for (std::size_t p = 1; p <= faces.size(); ++p) out.push_back(scene->Draw_List[p]);
    return out;
}

// The first position p in 2..n whose key is above the key before it; 0 when there is none.
int First_Rise(const Scene& scene, int n) {
    for (int p = 2; p <= n; ++p)
        if (scene.Faces[scene.Draw_List[p - 1]].Distance < scene.Faces[scene.Draw_List[p]].Distance) return p;
    return 0;
}

TEST(Sort, ListedOutcomes) {
    struct Case {
        const char* Name;
        std::vector<int> Faces;
        std::vector<float> Keys;
        int Lo, Hi;
        std::vector<int> Expected;
    };
    const Case cases[] = {
        {"empty range", {4, 2}, {1, 9}, 1, 0, {4, 2}},
        {"one entry", {4, 2}, {1, 9}, 1, 1, {4, 2}},
        {"keys 3, 1, 2", {1, 2, 3}, {3, 1, 2}, 1, 3, {1, 3, 2}},
        {"ascending", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 1, 5, {5, 4, 3, 2, 1}},
        {"descending stays", {1, 2, 3, 4}, {4, 3, 2, 1}, 1, 4, {1, 2, 3, 4}},
        {"two equal keys swap", {5, 6}, {7, 7}, 1, 2, {6, 5}},
        {"three equal keys", {5, 6, 7}, {7, 7, 7}, 1, 3, {6, 5, 7}},
        {"equal keys around a larger one", {1, 2, 3}, {1, 2, 1}, 1, 3, {2, 1, 3}},
        {"two pairs of equal keys", {1, 2, 3, 4}, {1, 2, 1, 2}, 1, 4, {2, 4, 3, 1}},
        {"a sub-range only", {1, 2, 3, 4}, {1, 2, 3, 4}, 2, 3, {1, 3, 2, 4}},
        {"negative and zero keys", {1, 2, 3}, {-1, 0, -0.5f}, 1, 3, {2, 3, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(Sorted(c.Faces, c.Keys, c.Lo, c.Hi), c.Expected) << c.Name;
}

// Random lists of every length up to the capacity, with keys drawn from a few values (many
// equal keys) or from a wide range: the result is non-increasing and a permutation.
TEST(Sort, AnyListComesOutNonIncreasingAndAPermutation) {
    std::mt19937 random(20240611);
    auto scene = std::make_unique<Scene>();
    for (int round = 0; round < 3000; ++round) {
        const int n = round % (Max_Faces + 1);
        const bool few_keys = round % 3 == 0;
        std::vector<std::int16_t> faces(Max_Faces);
        for (int f = 1; f <= Max_Faces; ++f) faces[f - 1] = static_cast<std::int16_t>(f);
        std::shuffle(faces.begin(), faces.end(), random);
        faces.resize(n);
        for (int p = 1; p <= n; ++p) {
            scene->Draw_List[p] = faces[p - 1];
            scene->Faces[faces[p - 1]].Distance =
                few_keys ? static_cast<float>(random() % 4)
                         : std::uniform_real_distribution<float>(500, 1500)(random);
        }
        Sort_Faces(*scene, 1, static_cast<std::int16_t>(n));
        ASSERT_EQ(First_Rise(*scene, n), 0) << "round " << round;
        std::vector<std::int16_t> out;
        for (int p = 1; p <= n; ++p) out.push_back(scene->Draw_List[p]);
        std::sort(out.begin(), out.end());
        std::sort(faces.begin(), faces.end());
        ASSERT_EQ(out, faces) << "round " << round;
    }
}

// The full list of equal keys, ascending or descending, nests 329 calls deep. The window sorts
// on the main thread's 8 MB stack; this runs it on a 256 KB one, so a frame may not exceed
// about 800 bytes even in the sanitizer build.
struct Deep_Sort {
    Scene* Scene_;
    float (*Key)(int p);
};

void* Run_Deep_Sort(void* arg) {
    auto* job = static_cast<Deep_Sort*>(arg);
    for (int p = 1; p <= Max_Faces; ++p) {
        job->Scene_->Draw_List[p] = static_cast<std::int16_t>(p);
        job->Scene_->Faces[p].Distance = job->Key(p);
    }
    Sort_Faces(*job->Scene_, 1, Max_Faces);
    return nullptr;
}

TEST(Sort, TheDeepestListsSortOnASmallStack) {
    struct Case {
        const char* Name;
        float (*Key)(int p);
    };
    const Case cases[] = {
        {"330 equal keys", [](int) { return 1.0f; }},
        {"330 ascending keys", [](int p) { return static_cast<float>(p); }},
        {"330 descending keys", [](int p) { return static_cast<float>(-p); }},
    };
    for (const Case& c : cases) {
        auto scene = std::make_unique<Scene>();
        Deep_Sort job{scene.get(), c.Key};
        pthread_attr_t attr;
        ASSERT_EQ(pthread_attr_init(&attr), 0);
        ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attr, Run_Deep_Sort, &job), 0) << c.Name;
        ASSERT_EQ(pthread_join(thread, nullptr), 0);
        pthread_attr_destroy(&attr);
        EXPECT_EQ(First_Rise(*scene, Max_Faces), 0) << c.Name;
        std::vector<int> faces;
        for (int p = 1; p <= Max_Faces; ++p) faces.push_back(scene->Draw_List[p]);
        std::sort(faces.begin(), faces.end());
        for (int p = 1; p <= Max_Faces; ++p) ASSERT_EQ(faces[p - 1], p) << c.Name;
    }
}

}  // namespace
}  // namespace pipeline_test
