/*
 * Tests ZEBMathLibrary::Matrix: shape changes, arithmetic, behaviour per element type, the print
 * format and copy and move semantics. Results are built with fromRows and compared with ==, after
 * a size check. Contract violations must throw std::logic_error whose text starts with the failed
 * condition, then the header path and a colon.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <sstream>

#include "lib/meter_noncausal/Matrix"

using ZEBMathLibrary::Matrix;

namespace {

// The column count comes from the first row, so every row must have that length.
Matrix<double> fromRows(std::initializer_list<std::initializer_list<double>> rows)
{
    Matrix<double> m(static_cast<unsigned>(rows.size()), static_cast<unsigned>(rows.begin()->size()));
    unsigned i = 0;
    for (const auto& row : rows) {
        unsigned j = 0;
        for (double v : row)
            m[i][j++] = v;
        ++i;
    }
    return m;
}

// The text of the logic_error a call throws, or "" when it does not throw.
template <typename F>
std::string thrownText(F&& f)
{
    // Only std::logic_error is caught; any other exception leaves the test.
    try {
        f();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(Matrix, ShapeOperationsKeepAndFillElements)
{
    const Matrix<double> square = fromRows({{1, 2}, {3, 4}});
    struct Case
    {
        const char* what;
        Matrix<double> result;
        Matrix<double> expected;
    };
    // Growing keeps the old elements at the top left and fills the new cells with 9; shrinking to
    // 1x1 keeps only the element 1.
    Matrix<double> grown = square;
    grown.resize(2, 3, 9);
    Matrix<double> shrunk = square;
    shrunk.resize(1, 1, 9);
    Matrix<double> wide = fromRows({{1, 2, 3}, {4, 5, 6}});
    wide.transpose();
    Matrix<double> single = fromRows({{7}});
    single.transpose();
    Matrix<double> swapped = square;
    swapped.transpose();
    // Row and column bounds are inclusive: rows 1 to 2 of column 0 give {4} and {7}.
    const Matrix<double> column = fromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}).subMatrix(1, 2, 0, 0);
    // For the product, 1*5 + 2*6 = 17 and 3*5 + 4*6 = 39.
    const Case cases[] = {
        {"resize 2x2 to 2x3", grown, fromRows({{1, 2, 9}, {3, 4, 9}})},
        {"resize 2x2 to 1x1", shrunk, fromRows({{1}})},
        {"transpose 2x3", wide, fromRows({{1, 4}, {2, 5}, {3, 6}})},
        {"transpose 1x1", single, fromRows({{7}})},
        {"transpose square", swapped, fromRows({{1, 3}, {2, 4}})},
        {"subMatrix(1,2,0,0)", column, fromRows({{4}, {7}})},
        {"transposed", fromRows({{1, 2, 3}}).transposed(), fromRows({{1}, {2}, {3}})},
        {"product", fromRows({{1, 2}, {3, 4}}) * fromRows({{5}, {6}}), fromRows({{17}, {39}})},
        {"divide by scalar", fromRows({{2, 4}}) / 2.0, fromRows({{1, 2}})},
        {"negate", -fromRows({{2, -4}}), fromRows({{-2, 4}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // == throws on mismatched sizes, so the size is checked first to stop a failing case
        // early.
        ASSERT_TRUE(c.result.equalSized(c.expected));
        EXPECT_TRUE(c.result == c.expected);
    }
}

TEST(Matrix, ContractViolationsThrowWithConditionSourceAndLine)
{
    Matrix<double> a23(2, 3, 1.0), b23(2, 3, 1.0), a33(3, 3, 1.0);
    Matrix<double> a22(2, 2, 1.0);
    struct Case
    {
        const char* condition;
        std::string text;
    };
    const Case cases[] = {
        {"( m * n ) != 0", thrownText([] { Matrix<double> m(0, 5); })},
        {"( m * n ) != 0", thrownText([&] { a22.resize(0, 2, 0.0); })},
        {"row_index < nRows()", thrownText([&] { (void)a22[2]; })},
        {"n_ == rh_matrix.m_", thrownText([&] { (void)a23.product(b23); })},
        {"this != &result", thrownText([&] { a23.multiplyInto(a33, a23); })},
        {"end_row >= start_row", thrownText([&] { (void)a33.subMatrix(2, 1, 0, 0); })},
        {"legalIndices( end_row, end_col )", thrownText([&] { (void)a33.subMatrix(0, 3, 0, 0); })},
        {"equalSized( rh_matrix )", thrownText([&] { (void)(a22 == a23); })},
        {"equalSized( rh_matrix )", thrownText([&] { a22 += a23; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // rfind from position 0 returns 0 only when the text starts with the condition followed by
        // the path.
        EXPECT_EQ(c.text.rfind(std::string(c.condition) + " ../lib/meter_noncausal/Matrix:", 0), 0u)
            << c.text;
    }
}

TEST(Matrix, InstantiationsDifferWhereTheTypeSays)
{
    const Matrix<std::complex<double>> c(2, 3);
    // Comparing with a scalar tests every element, which here are all default-constructed zeros.
    EXPECT_TRUE(c == std::complex<double>(0.0, 0.0));

    Matrix<unsigned> u(1, 1, 3u);
    // 3 - 5 in unsigned arithmetic.
    u -= 5u;
    EXPECT_EQ(u[0][0], 4294967294u); // 2^32 - 2: unsigned arithmetic wraps

    Matrix<double> nan(1, 1, std::numeric_limits<double>::quiet_NaN());
    // NaN compares unequal to itself, so a matrix holding it is not equal to itself.
    EXPECT_FALSE(nan == nan);
}

TEST(Matrix, PrintWritesRowNumbersAndColumnMarkers)
{
    std::ostringstream small;
    // The header gives rows and columns, each row number sits in four places inside parentheses,
    // and each value takes width 6 followed by the separator.
    fromRows({{0.5, 2}}).print(small, " ", 6);
    EXPECT_EQ(small.str(), "m: 1\tn:2\n(   1) [   0.5      2 \t]\n\n");

    Matrix<double> wide(1, 12);
    for (unsigned j = 0; j < 12; ++j)
        wide[0][j] = j;
    std::ostringstream marked;
    wide.print(marked, ",", 2);
    // After ten columns the output inserts the marker *10* before column 10.
    EXPECT_EQ(marked.str(), "m: 1\tn:12\n(   1) [ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,*10* 10,11,\t]\n\n");

    std::ostringstream complexText;
    // Complex values print in the stream form (real,imag).
    Matrix<std::complex<double>>(1, 1, {1.5, -2}).print(complexText, ";", 0);
    EXPECT_EQ(complexText.str(), "m: 1\tn:1\n(   1) [(1.5,-2);\t]\n\n");
}

TEST(Matrix, CopiesAreDeepAndMovesHandOverTheElements)
{
    Matrix<double> a = fromRows({{1, 2}});
    Matrix<double> b = a;
    b[0][0] = 5;
    EXPECT_EQ(a[0][0], 1);
    a = a; // self-assignment keeps the elements
    EXPECT_EQ(a[0][1], 2);
    // c takes over b's elements; b, left moved-from, can still be assigned again.
    Matrix<double> c = std::move(b);
    EXPECT_EQ(c[0][0], 5);
    b = c;
    EXPECT_TRUE(b == c);
}
