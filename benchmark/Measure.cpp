/*
 * Times a scenario's two sides against each other and reports the outcome. Run alternates library
 * and floor, checks both after their timing and keeps the values of the rounds after warm-up;
 * Quantile reduces those series to medians and spreads when PrintTable or WriteJson asks for them.
 * The JSON is written piece by piece, so the order of the calls and their commas make up its
 * syntax.
 */
#include "Measure.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace benchmark {

namespace {

// A file being written, closed on every path; Close says whether all of it
// reached the disk.
class OutputFile {
public:
    explicit OutputFile(const std::string& path) : m_file(std::fopen(path.c_str(), "w")) {}
    ~OutputFile() { Close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    FILE* get() const { return m_file; }
    // The exchange clears m_file, so the destructor after an explicit Close does not close twice.
    // fclose writes out what is still buffered, which is why a full disk may show up here first.
    bool Close() { return m_file && std::fclose(std::exchange(m_file, nullptr)) == 0; }

private:
    FILE* m_file;
};

// Interpolates between the two nearest sorted values. For {1, 2, 4, 8} and q = 0.75, at is 2.25,
// so the result is 4 + (8 - 4) * 0.25 = 5. Taking the vector by value leaves the caller's order of
// rounds alone.
double Quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t low = static_cast<size_t>(std::floor(at));
    // The last value, as with a single element or q = 1, has no neighbour above; high then equals
    // low.
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

// Quotes and backslashes get a backslash in front; control characters are dropped, so a line break
// disappears instead of being written as an escape.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    return out;
}

void Figure(FILE* file, const char* name, double value, bool comma = true) {
    std::fprintf(file, "\"%s\": %.10g%s", name, value, comma ? ", " : "");
}

}  // namespace

double Series::Median() const { return Quantile(values, 0.5); }

double Series::Spread() const {
    const double median = Median();
    return median > 0 ? (Quantile(values, 0.75) - Quantile(values, 0.25)) / median : 0;
}

double Time(const std::function<void()>& f) {
    // Fetched on the first call, before start is read, so it does not enter the timing.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value;
    }();
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    f();
    QueryPerformanceCounter(&end);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

Result Run(const Scenario& scenario, int warmUp, int rounds) {
    Result result;
    result.name = scenario.name;
    result.floor = scenario.floor;
    result.target = scenario.target;
    std::string wrong;
    // The first problem is kept, warm-up rounds included, so one bad run marks the result even if
    // later ones succeed.
    auto note = [&wrong](const char* side, const std::string& problem) {
        if (!problem.empty() && wrong.empty())
            wrong = std::string(side) + ": " + problem;
    };
    for (int round = 0; round < warmUp + rounds; ++round) {
        const double library = Time(scenario.library);
        note("library", scenario.checkLibrary());
        const double floor = Time(scenario.floorRun);
        note("floor", scenario.checkFloor());
        if (scenario.tidy)
            scenario.tidy();
        if (round < warmUp)
            continue;
        result.library.values.push_back(library);
        result.floorTimes.values.push_back(floor);
        // Paired within the round, so the reported ratio is the median of ratios and can differ
        // from the quotient of the two medians.
        result.ratio.values.push_back(floor > 0 ? library / floor : 0);
    }
    result.check = wrong.empty() ? "ok" : wrong;
    return result;
}

void PrintTable(const std::vector<Result>& results) {
    std::printf("\n%-52s %11s %7s %11s %7s %7s %7s  %s\n", "scenario", "library ms", "spread",
                "floor ms", "spread", "ratio", "target", "check");
    for (const Result& r : results) {
        char target[16] = "-";
        if (r.target > 0)
            std::snprintf(target, sizeof target, "<=%.2f", r.target);
        std::printf("%-52s %11.3f %6.1f%% %11.3f %6.1f%% %7.3f %7s  %s\n", r.name.c_str(),
                    r.library.Median(), 100 * r.library.Spread(), r.floorTimes.Median(),
                    100 * r.floorTimes.Spread(), r.ratio.Median(), target, r.check.c_str());
        for (const std::string& text : r.notes)
            std::printf("    %s\n", text.c_str());
    }
    std::fflush(stdout);
}

bool WriteJson(const std::string& path, const std::vector<Result>& results,
               const std::vector<std::pair<std::string, double>>& figures, int rounds, int warmUp) {
    OutputFile output(path);
    FILE* file = output.get();
    if (!file)
        return false;
    SYSTEMTIME now;
    GetSystemTime(&now);
    // Under Wine, ntdll names its version.
    using VersionFunction = const char*(__cdecl*)();
    // Windows itself does not export this name; version is then null and an empty string is
    // written.
    auto version = reinterpret_cast<VersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
    std::fprintf(file,
                 "{\n  \"date\": \"%04u-%02u-%02uT%02u:%02uZ\", \"wine\": \"%s\", "
                 "\"rounds\": %d, \"warm_up\": %d,\n",
                 now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                 version ? Escaped(version()).c_str() : "", rounds, warmUp);
    // Each figure ends in a comma because the "scenarios" member always follows.
    for (const auto& figure : figures) {
        std::fprintf(file, "  ");
        Figure(file, figure.first.c_str(), figure.second, false);
        std::fprintf(file, ",\n");
    }
    std::fprintf(file, "  \"scenarios\": [\n");
    for (size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        std::fprintf(file, "    {\"name\": \"%s\", \"floor\": \"%s\", ", Escaped(r.name).c_str(),
                     Escaped(r.floor).c_str());
        Figure(file, "library_median_ms", r.library.Median());
        Figure(file, "library_spread", r.library.Spread());
        Figure(file, "floor_median_ms", r.floorTimes.Median());
        Figure(file, "floor_spread", r.floorTimes.Spread());
        Figure(file, "ratio", r.ratio.Median());
        if (r.target > 0)
            Figure(file, "ratio_target", r.target);
        for (const auto& figure : r.figures)
            Figure(file, figure.first.c_str(), figure.second);
        // "check" closes the object, which lets all the figures before it, optional ones included,
        // end in a comma.
        std::fprintf(file, "\"check\": \"%s\"}%s\n", Escaped(r.check).c_str(),
                     i + 1 < results.size() ? "," : "");
    }
    std::fprintf(file, "  ]\n}\n");
    return output.Close();
}

}  // namespace benchmark
