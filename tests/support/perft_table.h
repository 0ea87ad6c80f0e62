// The standard perft positions and their reference leaf counts, shared by
// the engine's and the adapter's tests and benchmarks (tests/data/perft.txt).
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct PerftCase {
  std::string fen;
  std::vector<long long> counts;  // depth 1, 2, ...
};

inline std::vector<PerftCase> LoadPerftTable() {
  std::vector<PerftCase> cases;
  std::ifstream in(std::string(TEST_DATA_DIR) + "/perft.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream ss(line);
    PerftCase c;
    std::getline(ss, c.fen, ';');
    std::string n;
    while (std::getline(ss, n, ';')) c.counts.push_back(std::atoll(n.c_str()));
    cases.push_back(c);
  }
  return cases;
}
