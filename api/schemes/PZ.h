#pragma once

#include <optional>
#include <string>
#include <string_view>

// The read model of the Trusted Profile signature data (PodpisZP) of the
// central document repository, with the person schema it imports: the
// members the signature reading interprets.
namespace sidrel::Schemes::PZ {

inline constexpr std::string_view kPodpisZPNamespace = "http://crd.gov.pl/xml/schematy/ppzp/";
inline constexpr std::string_view kOsobaNamespace = "http://crd.gov.pl/xml/schematy/osoba/2009/03/06/";

// Nazwisko: the surname is the element's text.
struct NazwiskoTyp {
    std::optional<std::string> Value;
};

// DaneZPOsobyFizycznej; its three members are in the person namespace.
struct DaneZPOsobyFizycznejTyp {
    std::optional<std::string> Imie;
    std::optional<NazwiskoTyp> Nazwisko;
    std::optional<std::string> PESEL;
};

struct DaneZPTyp {
    std::optional<DaneZPOsobyFizycznejTyp> DaneZPOsobyFizycznej;
};

struct PodpisZPTyp {
    std::optional<DaneZPTyp> DaneZP;
};

}  // namespace sidrel::Schemes::PZ
