/*
 * These tests check CertificateInfo, which wraps a certificate and, when it is built, stores flags
 * (ForSigning, Expired, ExpireSoon) and a comment derived from the certificate, the overridden
 * clock and the local time zone. Each test issues a fresh certificate from the shared test CA,
 * with a validity window set relative to kNow and with chosen key usages or purposes, wraps it,
 * and compares flags, comment or properties. The fixture pins the Polish time zone and the clock
 * before any test body runs. The Row subclass reaches the protected setters, so comments can be
 * checked for flag sets that no certificate would produce.
 */
#include "crypto/CertificateInfo.h"

#include "base/Clock.h"
#include "base/Error.h"
#include "support/ScopedTimeZone.h"
#include "support/TestPki.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sidrel {
namespace {

using std::chrono::days;
using std::chrono::seconds;
using test::CertificateRequest;
using enum CertificateFlags;

// The fixed "now" of these tests, in summer time so that local and UTC differ
// by two hours.
const auto kNow = std::chrono::sys_days(std::chrono::year(2030) / 6 / 15) + std::chrono::hours(12);
// Same instant as kNow, in the form the clock override takes: 12:00 UTC, which is 14:00 local
// summer time in Poland.
const DateTime kNowUtc(2030, 6, 15, 12, 0, 0, DateTimeKind::Utc);

// The issued certificate goes through DER and Certificate::fromDer, so CertificateInfo sees a
// parsed certificate and not the test-PKI object.
sidrel::Certificate issue(const CertificateRequest& request)
{
    return sidrel::Certificate::fromDer(test::sharedTestCa().issue(request).certificateDer());
}

// Offsets are relative to kNow, so validFor(-days(1), days(30)) gives a window from 2030-06-14
// 12:00 UTC to 2030-07-15 12:00 UTC. The other request defaults are kept, and the validity cases
// expect them to yield ForSigning.
CertificateRequest validFor(seconds fromNow, seconds toNow)
{
    CertificateRequest request;
    request.keyType = test::KeyType::Ec;
    request.notBeforeAt = kNow + fromNow;
    request.notAfterAt = kNow + toNow;
    return request;
}

// Members are set up in declaration order: the time zone before the clock override. Each test
// therefore starts at kNow with local time two hours ahead of UTC.
class CertificateInfoTest : public testing::Test {
protected:
    test::ScopedTimeZone zone_{test::kPolishTimeZone};
    Clock::Override clock_{kNowUtc};
};

// notBefore and notAfter are offsets from kNow. expected holds only the validity flags, because
// ForSigning is added in the test.
struct ValidityCase {
    const char* name;
    seconds notBefore;
    seconds notAfter;
    CertificateFlags expected;
    const char* comment;
};

// Lets gtest print a parameter by its case name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const ValidityCase& c)
{
    return out << c.name;
}

class CertificateInfoValidityTest : public CertificateInfoTest, public testing::WithParamInterface<ValidityCase> {};

TEST_P(CertificateInfoValidityTest, FlagsFollowTheValidityPeriod)
{
    // The default request carries a signing usage, so ForSigning is always present and only the
    // validity flags vary.
    const ValidityCase& c = GetParam();
    const CertificateInfo info(issue(validFor(c.notBefore, c.notAfter)));
    EXPECT_EQ(info.Flags(), ForSigning | c.expected);
    EXPECT_EQ(info.Comment(), c.comment);
}

// The cases fix the boundaries. BeginsNow (notBefore == now) is valid, while BeginsInOneSecond
// counts as Expired, so "not yet valid" is reported as Expired. EndsNow (notAfter == now) is still
// valid but ExpireSoon, while one second past the end is Expired. Exactly seven days left raises
// nothing, but seven days less one second raises ExpireSoon, so "soon" means strictly under seven
// days. The last case shows that Expired suppresses ExpireSoon.
INSTANTIATE_TEST_SUITE_P(
    Periods, CertificateInfoValidityTest,
    testing::Values(
        ValidityCase{"LongValid", -days(1), days(30), CertificateFlags{}, ""},
        ValidityCase{"BeginsTomorrow", days(1), days(30), Expired, "Certyfikat jest przeterminowany."},
        ValidityCase{"BeginsInOneSecond", seconds(1), days(30), Expired, "Certyfikat jest przeterminowany."},
        ValidityCase{"BeginsNow", seconds(0), days(30), CertificateFlags{}, ""},
        ValidityCase{"EndedYesterday", -days(30), -days(1), Expired, "Certyfikat jest przeterminowany."},
        ValidityCase{"EndedOneSecondAgo", -days(30), -seconds(1), Expired, "Certyfikat jest przeterminowany."},
        ValidityCase{"EndsNow", -days(30), seconds(0), ExpireSoon, "Certyfikat niedługo straci ważność."},
        ValidityCase{"SevenDaysLeft", -days(1), days(7), CertificateFlags{}, ""},
        ValidityCase{"SevenDaysLessOneSecondLeft", -days(1), days(7) - seconds(1), ExpireSoon,
                     "Certyfikat niedługo straci ważność."},
        // not yet valid and ending soon: only Expired
        ValidityCase{"BeginsTomorrowEndsInTwoDays", days(1), days(2), Expired, "Certyfikat jest przeterminowany."}),
    [](const testing::TestParamInfo<ValidityCase>& param) { return std::string(param.param.name); });

// Around the clock changes of Poland the validity is compared as local date
// and time, as the certificate list shows it, with "now" the local wall
// clock: an instant of the repeated autumn hour is read as the wall clock
// shows it, and seven days ahead of a spring day is the same wall-clock
// time a week later.
struct ClockChangeCase {
    // Absolute UTC instants; now replaces kNow on the clock for that case.
    const char* name;
    std::chrono::sys_seconds now;
    std::chrono::sys_seconds notBefore;
    std::chrono::sys_seconds notAfter;
    CertificateFlags expected;
};

std::ostream& operator<<(std::ostream& out, const ClockChangeCase& c)
{
    return out << c.name;
}

class CertificateInfoClockChangeTest : public CertificateInfoTest,
                                       public testing::WithParamInterface<ClockChangeCase> {};

TEST_P(CertificateInfoClockChangeTest, ComparesLocalDateAndTime)
{
    const ClockChangeCase& c = GetParam();
    // Moves the overridden clock before the certificate is wrapped, because flags are computed at
    // construction.
    clock_.set(DateTime::fromTimePointUtc(c.now));
    // validFor is used only for its other defaults; both validity bounds are overwritten just
    // below.
    CertificateRequest request = validFor(seconds(0), seconds(0));
    request.notBeforeAt = c.notBefore;
    request.notAfterAt = c.notAfter;
    EXPECT_EQ(CertificateInfo(issue(request)).Flags(), ForSigning | c.expected);
}

using std::chrono::hours;
using std::chrono::minutes;
// 2030-10-27 03:00 CEST (01:00 UTC) turns back to 02:00 CET.
constexpr auto kAutumnChange = std::chrono::sys_days(std::chrono::year(2030) / 10 / 27) + hours(1);
// 2030-03-31 02:00 CET (01:00 UTC) moves on to 03:00 CEST.
constexpr auto kSpringChange = std::chrono::sys_days(std::chrono::year(2030) / 3 / 31) + hours(1);

// If these were compared as instants, the first autumn case would be Expired and the second not
// yet valid. Comparing local wall-clock times makes the first ExpireSoon and the second plainly
// valid. The two spring cases are 6 days 23.5 hours and 6 days 22.5 hours apart as instants, yet
// only the second is under a week on the wall clock.
INSTANTIATE_TEST_SUITE_P(
    Poland, CertificateInfoClockChangeTest,
    testing::Values(
        // Ends 02:45 CEST; now 02:15 CET, half an hour later as an instant.
        ClockChangeCase{"EndsInTheFirstPassOfTheRepeatedHour", kAutumnChange + minutes(15),
                        kAutumnChange - days(30), kAutumnChange - minutes(15), ExpireSoon},
        // Begins 02:15 CET; now 02:45 CEST, half an hour earlier as an instant.
        ClockChangeCase{"BeginsInTheSecondPassOfTheRepeatedHour", kAutumnChange - minutes(15),
                        kAutumnChange + minutes(15), kAutumnChange + days(30), CertificateFlags{}},
        // Now 2030-03-25 12:00 CET; ends 2030-04-01 12:30 CEST, a week and half
        // an hour ahead on the wall clock though only 6 days 23.5 hours ahead.
        ClockChangeCase{"EndsAWeekAheadAcrossTheSpringChange", kSpringChange - days(6) + hours(10),
                        kSpringChange - days(30), kSpringChange + days(1) + hours(9) + minutes(30), CertificateFlags{}},
        // Ends 2030-04-01 11:30 CEST: within the week on the wall clock.
        ClockChangeCase{"EndsWithinAWeekAcrossTheSpringChange", kSpringChange - days(6) + hours(10),
                        kSpringChange - days(30), kSpringChange + days(1) + hours(8) + minutes(30), ExpireSoon}),
    [](const testing::TestParamInfo<ClockChangeCase>& param) { return std::string(param.param.name); });

// keyUsage and extendedKeyUsage are comma-separated extension values, where a leading "critical"
// marks the extension critical. An empty string leaves that extension out, as NeitherExtension
// relies on.
struct UsageCase {
    const char* name;
    const char* keyUsage;
    const char* extendedKeyUsage;
    bool forSigning;
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c)
{
    return out << c.name;
}

class CertificateInfoUsageTest : public CertificateInfoTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(CertificateInfoUsageTest, ForSigningFollowsKeyUsageOrPurpose)
{
    const UsageCase& c = GetParam();
    // Valid from a day before kNow for 30 days, so no validity flag can appear and Flags is either
    // exactly ForSigning or empty.
    CertificateRequest request = validFor(-days(1), days(30));
    request.keyUsage = c.keyUsage;
    request.extendedKeyUsage = c.extendedKeyUsage;
    const CertificateInfo info(issue(request));
    // Per the cases, a certificate is for signing when its key usage has digitalSignature or
    // nonRepudiation, or when its purposes contain codeSigning or the exact document-signing OID.
    // Either source is enough, so digitalSignature with only emailProtection still counts, while
    // keyEncipherment with emailProtection does not.
    EXPECT_EQ(info.Flags(), c.forSigning ? ForSigning : CertificateFlags{});
    EXPECT_EQ(info.Comment(), c.forSigning ? "" : "Certyfikat nie jest przeznaczony do podpisywania.");
}

INSTANTIATE_TEST_SUITE_P(
    Usages, CertificateInfoUsageTest,
    testing::Values(
        UsageCase{"DigitalSignature", "digitalSignature", "", true},
        UsageCase{"NonRepudiation", "critical,nonRepudiation", "", true},
        UsageCase{"KeyEnciphermentWithCodeSigning", "keyEncipherment", "codeSigning", true},
        UsageCase{"DigitalSignatureWithEmailOnly", "digitalSignature", "emailProtection", true},
        UsageCase{"DocumentSigningAlone", "", "1.3.6.1.4.1.311.10.3.12", true},
        UsageCase{"DocumentSigningAmongOthers", "keyAgreement", "clientAuth,1.3.6.1.4.1.311.10.3.12", true},
        UsageCase{"KeyEnciphermentWithEmail", "keyEncipherment,dataEncipherment", "emailProtection", false},
        UsageCase{"CertificateSigning", "keyCertSign,cRLSign", "", false},
        UsageCase{"PurposesWithoutSigning", "", "serverAuth,clientAuth,timeStamping", false},
        // a purpose that merely begins like a signing one does not count
        UsageCase{"PurposePrefix", "", "1.3.6.1.4.1.311.10.3.1", false},
        UsageCase{"NeitherExtension", "", "", false}),
    [](const testing::TestParamInfo<UsageCase>& param) { return std::string(param.param.name); });

TEST_F(CertificateInfoTest, CertificateWithoutExtensionsIsNotForSigning)
{
    // Clearing keyUsage and the subject key identifier leaves the certificate with no extensions
    // at all.
    CertificateRequest request = validFor(-days(1), days(30));
    request.keyUsage.clear();
    request.subjectKeyIdentifier = false;
    const sidrel::Certificate certificate = issue(request);
    // Guards the premise, so that a stray extension from the issuer cannot make the test pass for
    // the wrong reason.
    ASSERT_TRUE(certificate.Extensions().empty());
    const CertificateInfo info(certificate);
    EXPECT_EQ(info.Flags(), CertificateFlags{});
    EXPECT_EQ(info.Comment(), "Certyfikat nie jest przeznaczony do podpisywania.");
}

TEST_F(CertificateInfoTest, PropertiesComeFromTheCertificate)
{
    CertificateRequest request = validFor(-days(1), days(30));
    // ForWho is expected to be the CN alone, not the whole subject.
    request.subject = {{"C", "PL"}, {"O", "Firma"}, {"CN", "Jan Kowalski"}};
    // The serial's first byte has its high bit set, so the DER integer gains a leading zero byte,
    // and ID shows the encoded bytes as upper-case hex: 0x9A 0x01 becomes "009A01".
    request.serial = std::vector<unsigned char>{0x9A, 0x01};
    const sidrel::Certificate certificate = issue(request);
    const CertificateInfo info(certificate);
    EXPECT_EQ(info.ForWho(), "Jan Kowalski");
    // The issuer is rendered with its attributes in reverse order, separated by ", ".
    EXPECT_EQ(info.FromWho(), "CN=Sidrel Test CA, O=Sidrel Tests, C=PL");
    EXPECT_EQ(info.ID(), "009A01");
    // notBefore is 2030-06-14 12:00 UTC; in local summer time (UTC+2) that is 14:00, returned with
    // Local kind. ValidTo likewise is 2030-07-15 12:00 UTC, or 14:00 local.
    EXPECT_EQ(info.ValidFrom(), DateTime(2030, 6, 14, 14, 0, 0));
    EXPECT_EQ(info.ValidFrom().kind(), DateTimeKind::Local);
    EXPECT_EQ(info.ValidTo(), DateTime(2030, 7, 15, 14, 0, 0));
    EXPECT_EQ(info.ValidTo().kind(), DateTimeKind::Local);
    EXPECT_EQ(info.Certificate(), certificate);
}

TEST_F(CertificateInfoTest, FlagsAreASnapshotOfConstruction)
{
    const CertificateInfo info(issue(validFor(-days(1), days(30))));
    // Sixty days later is past the 30-day end, but the stored flags and comment do not change.
    clock_.advance(days(60));
    EXPECT_EQ(info.Flags(), ForSigning);
    EXPECT_EQ(info.Comment(), "");
    // A new CertificateInfo on the same certificate reads the advanced clock and so sees Expired.
    EXPECT_EQ(CertificateInfo(info.Certificate()).Flags(), ForSigning | Expired);
}

TEST_F(CertificateInfoTest, RefusesAMissingCertificate)
{
    // A default-constructed Certificate counts as missing and is refused at construction.
    EXPECT_THROW(CertificateInfo(sidrel::Certificate()), ArgumentNullError);
}

// The row type of the certificate selection derives from it and may set
// the certificate and the flags itself.
class Row : public CertificateInfo {
public:
    using CertificateInfo::CertificateInfo;
    using CertificateInfo::setCertificate;
    using CertificateInfo::setFlags;
};

// Pairs a stored flag set with the comment expected for it.
struct CommentCase {
    CertificateFlags flags;
    const char* comment;
};

std::ostream& operator<<(std::ostream& out, const CommentCase& c)
{
    // Prints the flag bits as an integer, because these cases have no names.
    return out << static_cast<int>(c.flags);
}

class CertificateInfoCommentTest : public CertificateInfoTest, public testing::WithParamInterface<CommentCase> {};

TEST_P(CertificateInfoCommentTest, CommentFollowsTheStoredFlags)
{
    // The certificate itself is a valid signing one, so the expected comments can only come from
    // the flags set below, not from recomputation.
    Row row(issue(validFor(-days(1), days(30))));
    row.setFlags(GetParam().flags);
    EXPECT_EQ(row.Flags(), GetParam().flags);
    EXPECT_EQ(row.Comment(), GetParam().comment);
}

// Comment text comes from the stored flags. The not-for-signing sentence leads, and the Expired
// and ExpireSoon parts follow in that order, joined with ", ". ForSigning alone gives an empty
// comment.
INSTANTIATE_TEST_SUITE_P(
    Flags, CertificateInfoCommentTest,
    testing::Values(
        CommentCase{CertificateFlags{}, "Certyfikat nie jest przeznaczony do podpisywania."},
        CommentCase{ForSigning, ""}, CommentCase{ForSigning | Expired, "Certyfikat jest przeterminowany."},
        CommentCase{ForSigning | ExpireSoon, "Certyfikat niedługo straci ważność."},
        CommentCase{Expired, "Certyfikat nie jest przeznaczony do podpisywania, jest przeterminowany."},
        CommentCase{ExpireSoon, "Certyfikat nie jest przeznaczony do podpisywania, niedługo straci ważność."},
        CommentCase{ForSigning | Expired | ExpireSoon, "Certyfikat jest przeterminowany, niedługo straci ważność."}));

TEST_F(CertificateInfoTest, SubclassMaySwapTheCertificate)
{
    // Both certificates are valid signing ones, so ForSigning holds whether or not setCertificate
    // recomputes the flags.
    Row row(issue(validFor(-days(1), days(30))));
    CertificateRequest request = validFor(-days(1), days(30));
    request.subject = {{"CN", "Other"}};
    row.setCertificate(issue(request));
    // Properties are read from the swapped-in certificate, not from the one the row was built
    // with.
    EXPECT_EQ(row.ForWho(), "Other");
    EXPECT_EQ(row.Flags(), ForSigning);
}

TEST(CertificateInfoPropertiesTest, DisplayNamesAreDeclaredForViews)
{
    // Views rely on this order: the five shown properties with their display names first, then
    // Certificate, Flags and Comment, which are hidden.
    const auto properties = CertificateInfo::Properties();
    ASSERT_EQ(properties.size(), 8u);
    const std::pair<std::string_view, std::string_view> shown[] = {{"ForWho", "Wystawiony dla"},
                                                                   {"FromWho", "Wystawiony przez"},
                                                                   {"ValidFrom", "Ważny od"},
                                                                   {"ValidTo", "Ważny do"},
                                                                   {"ID", "Numer seryjny"}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(properties[i].name, shown[i].first);
        EXPECT_EQ(properties[i].displayName, shown[i].second);
        EXPECT_TRUE(properties[i].shown);
    }
    for (std::size_t i = 5; i < 8; ++i)
        EXPECT_FALSE(properties[i].shown) << properties[i].name;
    EXPECT_EQ(properties[5].name, "Certificate");
    EXPECT_EQ(properties[6].name, "Flags");
    EXPECT_EQ(properties[7].name, "Comment");
    // enumName gives the enumerator's own name for a single flag.
    EXPECT_EQ(enumName(ExpireSoon), "ExpireSoon");
}

}  // namespace
}  // namespace sidrel
