// The demo host: drives the API library through its C interface only, as a
// host application does, and prints what happens.
#include <sidrel/sig_api.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct TaskMemFree {
    void operator()(char* text) const noexcept { CoTaskMemFree(text); }
};

// Every string the library returns belongs to the caller.
std::string take(char* returned)
{
    std::unique_ptr<char, TaskMemFree> owned(returned);
    return owned ? owned.get() : "(null)";
}

void step(const char* what, int result)
{
    std::printf("%-60s -> %d", what, result);
    if (result < 0)
        std::printf("  (%s)", take(OstatniKomunikatBledu()).c_str());
    std::printf("\n");
}

}  // namespace

int main()
{
    std::printf("Built-in parameter sets: %s\n\n", take(PodajNazwyZestawowParametrow(", ")).c_str());

    step("UstawParametryZZestawu(\"ParametryTolmek\")", UstawParametryZZestawu("ParametryTolmek"));
    step("UstawParametrString(\"PAdES.Signature.Location\", \"Warszawa\")",
         UstawParametrString("PAdES.Signature.Location", "Warszawa"));
    step("UstawParametrInt(\"PAdES.Signature.Page\", -1)", UstawParametrInt("PAdES.Signature.Page", -1));
    step("UstawParametrBool(\"PAdES.Widget.ShowOnAllPages\", 1)", UstawParametrBool("PAdES.Widget.ShowOnAllPages", 1));
    step("UstawParametrString(\"Session.Input.QualifiedSignature.AutoSelectCertificate\", ...)",
         UstawParametrString("Session.Input.QualifiedSignature.AutoSelectCertificate",
                             "0123456789ABCDEF0123456789ABCDEF01234567"));
    step("UstawParametrInt(\"PAdES.Signature.Reason\", 1)  [wrong type]", UstawParametrInt("PAdES.Signature.Reason", 1));
    step("UstawParametryZZestawu(\"NieMaTakiego\")", UstawParametryZZestawu("NieMaTakiego"));

    std::printf("\nNazwaPlikuPodpisanego(\"/home/jan/faktura.xml\") = %s\n",
                take(NazwaPlikuPodpisanego("/home/jan/faktura.xml")).c_str());
    std::printf("TypZawartosciPliku(\"umowa.PDF\") = %d\n\n", TypZawartosciPliku("umowa.PDF"));

    // The document with the large background data cut short for the screen.
    std::string document = take(PodajParametry());
    for (std::size_t at = document.find("<Data>"); at != std::string::npos; at = document.find("<Data>", at + 1)) {
        const std::size_t end = document.find("</Data>", at);
        if (end - at > 70)
            document.replace(at + 46, end - at - 46, "...");
    }
    std::printf("PodajParametry():\n%s\n", document.c_str());
    return 0;
}
