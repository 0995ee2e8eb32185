/*
 * Moves, scales and weighs polygon and circle descriptions held in tables, and publishes the same
 * operations as a module. Polygon operations first read all coordinates into a vector, and those
 * that change the shape write it back in one go at the end, so a bad coordinate raises before
 * anything is altered. Part operations choose between polygon and circle through shapeOf. Body
 * operations run the part operations over deep copies, or add up their results.
 */
#include "qklibrary/QKGeometryAndPhysics.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/OptionReader.hpp"
#include "qklibrary/QKMath.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk::QKGeometryAndPhysics {

namespace {

// The name in the text is the function that found the problem, not the one called first: a bad
// coordinate met during translateBody is reported under translateShape.
std::string where(const char* operation) { return std::string("QKGeometryAndPhysics : ") + operation; }

// The shape's coordinates, checked: an even count of numbers.
std::vector<double> coordinates(const TablePtr& shape, const char* operation) {
    if (!shape) throw Error(where(operation) + " - the shape must be a table");
    const std::size_t n = shape->length();
    if (n % 2 != 0) throw Error(where(operation) + " - a shape needs an x and a y for every vertex");
    std::vector<double> out;
    out.reserve(n);
    OptionReader read(where(operation), Value());
    // Table keys count from 1 and the vector from 0, so in the result every x sits at an even
    // index and its y at the odd index after it.
    for (std::size_t i = 1; i <= n; ++i) out.push_back(read.numberOf(shape->get(static_cast<double>(i)), "shape"));
    return out;
}

// Expects a vector that coordinates read from the same shape, so each number goes back to the key
// it came from and the length stays the same.
void store(const TablePtr& shape, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) shape->set(static_cast<double>(i + 1), values[i]);
}

TablePtr partTable(const Value& part, const char* operation) {
    if (!part.isTable())
        throw Error(where(operation) + " - a part must be a table, got " + std::string(part.typeName()));
    return part.asTable();
}

// Null means there is no polygon, which the callers take as the circle case. A part with both a
// shape table and a radius therefore counts as a polygon, and its radius is not looked at.
TablePtr shapeOf(const TablePtr& part) {
    const Value shape = part->get("shape");
    return shape.isTable() ? shape.asTable() : nullptr;
}

double numberField(const TablePtr& part, const char* field, const char* operation) {
    return OptionReader(where(operation), Value(part)).numberOf(part->get(field), field);
}

// Deep copies of the parts, each changed by `change`.
template <class Change>
Values copiesOf(const Values& parts, const char* operation, Change change) {
    Values out;
    out.reserve(parts.size());
    for (const Value& part : parts) {
        // The copy has to be deep because shape is a nested table: sharing it would let the
        // in-place change reach the caller's part. If a later part raises, the given parts are
        // still as they were.
        TablePtr copy = QKTable::copy(partTable(part, operation));
        change(copy);
        out.push_back(Value(copy));
    }
    return out;
}

}  // namespace

void translateShape(const TablePtr& shape, double dx, double dy) {
    std::vector<double> c = coordinates(shape, "translateShape");
    for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
        c[i] += dx;
        c[i + 1] += dy;
    }
    store(shape, c);
}

void translatePart(const TablePtr& part, double dx, double dy) {
    if (TablePtr shape = shapeOf(part)) translateShape(shape, dx, dy);
}

Values translateBody(double dx, double dy, const Values& parts) {
    return copiesOf(parts, "translateBody", [&](const TablePtr& p) { translatePart(p, dx, dy); });
}

void scaleShapeDimensions(const TablePtr& shape, double sx, double sy) {
    std::vector<double> c = coordinates(shape, "scaleShapeDimensions");
    for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
        c[i] *= sx;
        c[i + 1] *= sy;
    }
    // One negative factor mirrors the polygon and turns its winding round. Two negative factors
    // cancel out, since (-1, -1) is only a half turn, and the order is kept.
    if (sx * sy < 0) {
        const std::size_t n = c.size() / 2;
        // With 5 vertices k takes 0 and 1: vertex 0 changes places with 4, vertex 1 with 3, and 2
        // stays. Running on past n / 2 would swap the pairs back again.
        for (std::size_t k = 0; k < n / 2; ++k) {
            std::swap(c[2 * k], c[2 * (n - 1 - k)]);
            std::swap(c[2 * k + 1], c[2 * (n - 1 - k) + 1]);
        }
    }
    store(shape, c);
}

// Scales that the part has no use for are ignored, and a part with neither a shape nor a radius is
// left unchanged without an error.
void scalePartDimensions(const TablePtr& part, double sx, double sy, double s) {
    if (TablePtr shape = shapeOf(part)) {
        scaleShapeDimensions(shape, sx, sy);
    } else if (!part->get("radius").isNil()) {
        // Mirroring a circle does not change it, so only the size of s counts: radius 5 with s =
        // -2 becomes 10.
        part->set("radius", numberField(part, "radius", "scalePartDimensions") * std::abs(s));
    }
}

Values scaleBodyDimensions(double sx, double sy, double s, const Values& parts) {
    return copiesOf(parts, "scaleBodyDimensions", [&](const TablePtr& p) { scalePartDimensions(p, sx, sy, s); });
}

// Adds one signed trapezoid per edge and drops the sign, which depends only on the winding. For
// {0,0, 2,0, 2,1, 0,1} just the edge from (2,0) to (2,1) contributes, (2 + 2) * (0 - 1) = -4,
// which gives an area of 2. An empty shape skips the loop and gives 0.
double getShapeArea(const TablePtr& shape) {
    const std::vector<double> c = coordinates(shape, "getShapeArea");
    const std::size_t n = c.size() / 2;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n first keeps the unsigned index from wrapping at i = 0, where the previous
        // vertex is the last one and the edge closes the polygon.
        const std::size_t prev = (i + n - 1) % n;
        sum += (c[2 * prev] + c[2 * i]) * (c[2 * prev + 1] - c[2 * i + 1]);
    }
    return std::abs(sum / 2);
}

double getPartArea(const TablePtr& part) {
    if (TablePtr shape = shapeOf(part)) return getShapeArea(shape);
    if (part->get("radius").isNil()) throw Error(where("getPartArea") + " - a part needs a shape or a radius");
    const double r = numberField(part, "radius", "getPartArea");
    return QKMath::kPi * r * r;
}

double getBodyArea(const Values& parts) {
    double sum = 0;
    for (const Value& part : parts) sum += getPartArea(partTable(part, "getBodyArea"));
    return sum;
}

void scalePartDensity(const TablePtr& part, double factor) {
    part->set("density", numberField(part, "density", "scalePartDensity") * factor);
}

Values scaleBodyDensity(double factor, const Values& parts) {
    return copiesOf(parts, "scaleBodyDensity", [&](const TablePtr& p) { scalePartDensity(p, factor); });
}

double getPartMass(const TablePtr& part) { return getPartArea(part) * numberField(part, "density", "getPartMass"); }

double getBodyMass(const Values& parts) {
    double sum = 0;
    for (const Value& part : parts) sum += getPartMass(partTable(part, "getBodyMass"));
    return sum;
}

Values setBodyMass(double mass, const Values& parts) {
    const double current = getBodyMass(parts);
    // The negated test also refuses a mass that is NaN, which current <= 0 would let through. An
    // empty body has mass 0 and raises here, before the division.
    if (!(current > 0)) {
        throw Error(where("setBodyMass") + " - the body must have a positive mass to be scaled, it has " +
                    Value(current).toString());
    }
    // Areas do not change, so mass follows density in proportion: parts of mass 2 and 3 with a
    // target of 10 get the factor 2 and end at 4 and 6.
    return scaleBodyDensity(mass / current, parts);
}

void defineModule(const std::string& libPath) {
    // Path and name are joined as they stand, so libPath has to bring its own trailing separator.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        // Arguments as the operations read them: numbers checked, parts as tables.
        const auto number = [](const Values& a, std::size_t i, const char* op) {
            return OptionReader(where(op), Value()).numberOf(arg(a, i), "argument");
        };
        const auto table = [](const Values& a, std::size_t i, const char* op) {
            const Value v = arg(a, i);
            // The index i counts from 0, while the error numbers arguments from 1.
            if (!v.isTable()) throw badArgumentType(static_cast<int>(i + 1), op, "table", v);
            return v.asTable();
        };
        const auto rest = [](const Values& a, std::size_t from) {
            // The test keeps the iterator from going past the end when fewer arguments arrive than
            // the leading numbers take up; the body is then empty.
            return from < a.size() ? Values(a.begin() + static_cast<std::ptrdiff_t>(from), a.end()) : Values{};
        };
        auto module = Table::make();
        // The helpers are captured by value because these functions run after the enclosing lambda
        // has returned and its locals are gone.
        module->set("translateShape", Function::fromVoid([=](const Values& a) {
                        translateShape(table(a, 0, "translateShape"), number(a, 1, "translateShape"),
                                       number(a, 2, "translateShape"));
                    }));
        module->set("translatePart", Function::fromVoid([=](const Values& a) {
                        translatePart(table(a, 0, "translatePart"), number(a, 1, "translatePart"),
                                      number(a, 2, "translatePart"));
                    }));
        module->set("translateBody", Function([=](const Values& a) {
                        return translateBody(number(a, 0, "translateBody"), number(a, 1, "translateBody"), rest(a, 2));
                    }));
        module->set("scaleShapeDimensions", Function::fromVoid([=](const Values& a) {
                        scaleShapeDimensions(table(a, 0, "scaleShapeDimensions"), number(a, 1, "scaleShapeDimensions"),
                                             number(a, 2, "scaleShapeDimensions"));
                    }));
        module->set("scalePartDimensions", Function::fromVoid([=](const Values& a) {
                        const TablePtr part = table(a, 0, "scalePartDimensions");
                        // Only the scale a part uses is needed: a circle needs no (sx, sy), a polygon no s.
                        if (shapeOf(part)) {
                            scalePartDimensions(part, number(a, 1, "scalePartDimensions"),
                                                number(a, 2, "scalePartDimensions"), 1);
                        } else {
                            scalePartDimensions(part, 1, 1, number(a, 3, "scalePartDimensions"));
                        }
                    }));
        // The parts follow the numbers as separate arguments. All three scales are read here
        // whatever kind the parts are, unlike in scalePartDimensions above.
        module->set("scaleBodyDimensions", Function([=](const Values& a) {
                        return scaleBodyDimensions(number(a, 0, "scaleBodyDimensions"),
                                                   number(a, 1, "scaleBodyDimensions"),
                                                   number(a, 2, "scaleBodyDimensions"), rest(a, 3));
                    }));
        module->set("getShapeArea", Function::fromValue([=](const Values& a) {
                        return Value(getShapeArea(table(a, 0, "getShapeArea")));
                    }));
        module->set("getPartArea", Function::fromValue([=](const Values& a) {
                        return Value(getPartArea(table(a, 0, "getPartArea")));
                    }));
        module->set("getBodyArea",
                    Function::fromValue([=](const Values& a) { return Value(getBodyArea(rest(a, 0))); }));
        module->set("scalePartDensity", Function::fromVoid([=](const Values& a) {
                        scalePartDensity(table(a, 0, "scalePartDensity"), number(a, 1, "scalePartDensity"));
                    }));
        module->set("scaleBodyDensity", Function([=](const Values& a) {
                        return scaleBodyDensity(number(a, 0, "scaleBodyDensity"), rest(a, 1));
                    }));
        module->set("getPartMass", Function::fromValue([=](const Values& a) {
                        return Value(getPartMass(table(a, 0, "getPartMass")));
                    }));
        module->set("getBodyMass",
                    Function::fromValue([=](const Values& a) { return Value(getBodyMass(rest(a, 0))); }));
        module->set("setBodyMass",
                    Function([=](const Values& a) { return setBodyMass(number(a, 0, "setBodyMass"), rest(a, 1)); }));
        return Value(module);
    });
}

}  // namespace qk::QKGeometryAndPhysics
