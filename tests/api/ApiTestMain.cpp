// The API tests run as a host that follows its user's locale: the C locale
// comes from the environment (the suite runs with LANG=pl_PL.UTF-8), so a
// number written or read through it shows up as a decimal comma.
#include <gmock/gmock.h>

#include <clocale>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
