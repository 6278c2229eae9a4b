#pragma once

namespace vantrel::core {

// Visitor built from lambdas, for std::visit over the outcome variants.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace vantrel::core
