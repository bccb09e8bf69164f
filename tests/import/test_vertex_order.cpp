// The mesh's triangle order for the vertex cache: made where it saves fetches, left as it is where
// the order already fetches every vertex about once, and never a triangle lost or turned.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <random>

#include "import/mesh.h"
#include "support/test_names.h"

namespace {

using Indices = std::vector<std::uint32_t>;

// A welded grid of n x n quads, two triangles each, row by row: each row fetches the vertices of
// the row before again once a row is longer than the cache.
Indices Grid(std::uint32_t n) {
    Indices out;
    const auto at = [n](std::uint32_t i, std::uint32_t j) { return i * (n + 1) + j; };
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j < n; ++j)
            out.insert(out.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    return out;
}

Indices Shuffled(Indices in) {
    std::vector<std::array<std::uint32_t, 3>> t(in.size() / 3);
    std::memcpy(t.data(), in.data(), in.size() * 4);
    std::shuffle(t.begin(), t.end(), std::mt19937(7));
    std::memcpy(in.data(), t.data(), in.size() * 4);
    return in;
}

// Every triangle with its own three vertices.
Indices Soup(std::uint32_t triangles) {
    Indices out(3 * triangles);
    for (std::uint32_t k = 0; k < out.size(); ++k) out[k] = k;
    return out;
}

std::size_t Vertices_Of(const Indices& indices) {
    return *std::max_element(indices.begin(), indices.end()) + 1;
}

// Fetches per triangle through a first-in first-out cache of Vertex_Cache_Size vertices.
double Misses_Per_Triangle(const Indices& indices) {
    std::deque<std::uint32_t> cache;
    std::size_t misses = 0;
    for (std::uint32_t v : indices) {
        if (std::find(cache.begin(), cache.end(), v) != cache.end()) continue;
        ++misses;
        cache.push_back(v);
        if (cache.size() > Vertex_Cache_Size) cache.pop_front();
    }
    return double(misses) / double(indices.size() / 3);
}

// The triangles as a sorted list, each turned to start at its smallest corner (winding kept).
std::vector<std::array<std::uint32_t, 3>> Triangle_Set(const Indices& indices) {
    std::vector<std::array<std::uint32_t, 3>> out;
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        std::array<std::uint32_t, 3> c{indices[t], indices[t + 1], indices[t + 2]};
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        out.push_back(c);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Order_Case {
    const char* Label;
    std::function<Indices()> Make;
    bool Helps;
    double Max_Misses;  // per triangle, once ordered where it helps
};

const Order_Case Cases[] = {
    {"welded grid in rows", [] { return Grid(100); }, true, 0.75},
    {"welded grid shuffled", [] { return Shuffled(Grid(100)); }, true, 0.75},
    {"soup: every vertex fetched once already", [] { return Soup(5000); }, false, 3.0},
};

class Vertex_Order_Case : public testing::TestWithParam<Order_Case> {};

TEST_P(Vertex_Order_Case, OrderedWhereItSavesFetches) {
    const Order_Case& c = GetParam();
    const Indices before = c.Make();
    const std::size_t vertices = Vertices_Of(before);
    ASSERT_EQ(Cache_Order_Helps(before, vertices), c.Helps);
    if (!c.Helps) return;
    Indices after = before;
    Order_For_Vertex_Cache(after, vertices);
    EXPECT_EQ(Triangle_Set(after), Triangle_Set(before));
    EXPECT_LE(Misses_Per_Triangle(after), c.Max_Misses);
    EXPECT_LT(Misses_Per_Triangle(after), Misses_Per_Triangle(before));
}

INSTANTIATE_TEST_SUITE_P(Meshes, Vertex_Order_Case, testing::ValuesIn(Cases),
                         Label_Test_Name{});

}  // namespace
