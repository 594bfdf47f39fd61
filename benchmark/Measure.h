// Runs one scenario: warm-up rounds, then library and floor in turn, each
// timed with QueryPerformanceCounter; keeps every round's times and ratio.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchmark {

struct Scenario {
    std::string name;
    std::string floor;  // what the floor does, in words
    double target = 0;  // the ratio library/floor to stay within; 0: none
    std::function<void()> library;
    std::function<void()> floorRun;
    // After each run, outside the timing: empty when the answers are right.
    std::function<std::string()> checkLibrary;
    std::function<std::string()> checkFloor;
    // After each round, outside the timing (images handed back, say).
    std::function<void()> tidy;
};

struct Series {
    std::vector<double> values;
    double Median() const;
    // The interquartile range over the median.
    double Spread() const;
};

struct Result {
    std::string name;
    std::string floor;
    double target = 0;
    Series library;  // milliseconds
    Series floorTimes;
    Series ratio;
    std::string check;  // "ok", or what was wrong
    // Further figures of the scenario, for the table's notes and the JSON.
    std::vector<std::pair<std::string, double>> figures;
    std::vector<std::string> notes;
};

Result Run(const Scenario& scenario, int warmUp, int rounds);

// Milliseconds that f takes.
double Time(const std::function<void()>& f);

void PrintTable(const std::vector<Result>& results);
bool WriteJson(const std::string& path, const std::vector<Result>& results,
               const std::vector<std::pair<std::string, double>>& figures, int rounds, int warmUp);

}  // namespace benchmark
