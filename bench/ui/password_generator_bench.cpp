// Drawing passwords: the pool of all four classes at the shortest, the
// default and the longest length, building the pool with the draw, and one
// long run of 100,000 characters (the size of the uniformity test's sample).
#include <benchmark/benchmark.h>

#include <string>

#include "password_generator.h"

namespace {

namespace pg = password_generator;

void BM_DrawFromFullPool(benchmark::State& state) {
    const std::u32string pool = pg::build_pool({true, true, true, true, U"!?#$%&@*()[]^<->+_=:", false});
    const int length = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(pg::draw(pool, length));
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_DrawFromFullPool)->Arg(4)->Arg(16)->Arg(50);

void BM_BuildPoolAndDraw16(benchmark::State& state) {
    for (auto _ : state) {
        const std::u32string pool = pg::build_pool({true, true, true, true, U"!?#$%&@*()[]^<->+_=:", true});
        benchmark::DoNotOptimize(pg::draw(pool, 16));
    }
}
BENCHMARK(BM_BuildPoolAndDraw16);

void BM_DrawManyFromThreeCharacters(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pg::draw(U"abc", 100000));
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_DrawManyFromThreeCharacters);

}  // namespace
