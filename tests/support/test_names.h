#pragma once
// Names for the rows of a table test: each row's Label, with every character a test name may not
// hold turned into '_'.
//   INSTANTIATE_TEST_SUITE_P(Table, Suite, testing::ValuesIn(Rows), Label_Test_Name{});

#include <cctype>
#include <string>

struct Label_Test_Name {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.Label;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    }
};
