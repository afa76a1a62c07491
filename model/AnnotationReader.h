#pragma once
// Reads the words of an annotation file: a label is a run of words ending
// with the first word whose last character is ':' (the words joined by single
// blanks, without the colon); the numbers after it, read until a read fails or
// a value's magnitude is above 66666666, are its times, taken as absolute
// values.

#include <functional>
#include <istream>
#include <string>
#include <vector>

using AnnotationLabelHandler = std::function<void(const std::string& label, const std::vector<double>& times)>;

// Calls onLabel for each complete label in file order. Returns false when
// the input ends inside a label (that label is not handed on). The stream
// should be in the classic "C" locale.
bool readAnnotations(std::istream& in, const AnnotationLabelHandler& onLabel);
