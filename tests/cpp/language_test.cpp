// The language's blocks, control flow and collections, through the natives: each program of
// the table runs with _executeStr in a session and its answer is compared whole, as the
// language prints it (or as "error N: message").
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "harness.h"
#include "program_support.h"
#include "records.h"
#include "session_support.h"
#include "store.h"

using namespace harness;
using namespace records;
using namespace session_support;
using namespace program_support;

// A block captures variables, not their values, and each activation has variables of its own. make
// value: 10 gives c1 a count that goes 11, 12, 13, while c2 counts by itself from 100 to 102,
// hence (13 102). The two whileTrue: programs differ in one point: with j declared inside the
// loop's block each round has a new j and the kept blocks answer 1, 2 and 3; without it they share
// i and all answer its last value, 3.
TEST(Programs, BlocksTakeArgumentsAndShareTheVariablesAroundThem) {
    // Answers are compared in printed form, so a string carries its quotes: printString of a block
    // is expected in quotes, its class without. In the last program total is assigned without
    // being declared.
    expectAnswers({
        {"[3 + 4] value", "7"},
        {"[:x | x * 2] value: 21", "42"},
        {"[:a :b | a - b] value: 10 value: 3", "7"},
        {"[:a :b :c | a + b + c] value: 1 value: 2 value: 3", "6"},
        {"[:a :b :c :d | a * b * c * d] value: 1 value: 2 value: 3 value: 4", "24"},
        {"[:a :b | a , b] valueWithArguments: {'x'. 'y'}", "'xy'"},
        {"[:a :b | a] numArgs", "2"},
        {"[] value", "nil"},
        {"[:x | | t | t := x + 1. t * t] value: 2", "9"},
        {"| n inc | n := 0. inc := [n := n + 1]. inc value. inc value. n", "2"},
        {"| make c1 c2 | make := [:start | | count | count := start. [count := count + 1]]. "
         "c1 := make value: 10. c2 := make value: 100. c1 value. c1 value. c2 value. {c1 value. c2 value}",
         "(13 102)"},
        {"| blocks | blocks := OrderedCollection new. 1 to: 3 do: [:i | blocks add: [i * 10]]. "
         "(blocks collect: [:b | b value]) asArray",
         "(10 20 30)"},
        {"| blocks i | blocks := OrderedCollection new. i := 0. [i < 3] whileTrue: [| j | i := i + 1. j := i. "
         "blocks add: [j]]. (blocks collect: [:b | b value]) asArray",
         "(1 2 3)"},
        {"| blocks i | blocks := OrderedCollection new. i := 0. [i < 3] whileTrue: [i := i + 1. blocks add: [i]]. "
         "(blocks collect: [:b | b value]) asArray",
         "(3 3 3)"},
        {"| adder | adder := [:x | [:y | x + y]]. ((adder value: 3) value: 4)", "7"},
        {"[:x | x] printString", "'[:x | x]'"},
        {"[:x | x] class", "Block"},
        {"total := 0. #(1 2 3) size. {1. 2. 3} do: [:x | total := total + x]. total", "6"},
    });
}

// Several messages are tried with a block written in place and with one held in a variable, and
// both must behave alike. A test without a matching branch answers nil. The argument of and: and
// or: runs only when it decides the answer, which the 1 / 0 rows show: had the block run, the
// answer would be an error. As for the loops, whileTrue: answers nil and to:do: answers its
// receiver, here 1.
TEST(Programs, ControlFlowIsMessagesToBooleansNumbersAndBlocks) {
    // The digits of 10741 record the visits of 10 to: 1 by: -3: 10, 7, 4 and 1 give 10, 107, 1074
    // and 10741. The step of 0.5 visits 1, 1.5 and 2, which add up to 4.5. The nested loops add 1,
    // then 1 + 2, then 1 + 2 + 3, which makes 10, and the whileFalse: loop goes 10, 7, 4, 1 and
    // stops at -2.
    expectAnswers({
        {"3 > 2 ifTrue: ['yes']", "'yes'"},
        {"3 < 2 ifTrue: ['yes']", "nil"},
        {"3 < 2 ifFalse: ['no']", "'no'"},
        {"3 > 2 ifTrue: ['yes'] ifFalse: ['no']", "'yes'"},
        {"3 < 2 ifTrue: ['yes'] ifFalse: ['no']", "'no'"},
        {"3 < 2 ifFalse: ['no'] ifTrue: ['yes']", "'no'"},
        {"| b | b := ['given']. true ifTrue: b", "'given'"},
        {"| b c | b := ['t']. c := ['f']. false ifTrue: b ifFalse: c", "'f'"},
        {"(3 > 2) and: [2 > 1]", "true"},
        {"(3 > 2) and: [2 > 5]", "false"},
        {"(3 < 2) and: [1 / 0]", "false"},
        {"(3 < 2) or: [2 > 1]", "true"},
        {"(3 > 2) or: [1 / 0]", "true"},
        {"nil ifNil: ['none']", "'none'"},
        {"5 ifNil: ['none']", "5"},
        {"5 ifNotNil: [:x | x + 1]", "6"},
        {"nil ifNotNil: [:x | x + 1]", "nil"},
        {"nil ifNil: [0] ifNotNil: [:x | x]", "0"},
        {"7 ifNil: [0] ifNotNil: [:x | x * 2]", "14"},
        {"7 ifNotNil: [:x | x * 3] ifNil: [0]", "21"},
        {"| b | b := [:x | x + 1]. 1 ifNotNil: b", "2"},
        {"| i | i := 0. [i < 5] whileTrue: [i := i + 1]. i", "5"},
        {"| i | i := 10. [i <= 0] whileFalse: [i := i - 3]. i", "-2"},
        {"| i | i := 0. [i := i + 1. i < 7] whileTrue. i", "7"},
        {"| i | i := 0. [i := i + 1. i >= 4] whileFalse. i", "4"},
        {"| i | i := 0. [i < 3] whileTrue: [i := i + 1]", "nil"},
        {"| s | s := 0. 1 to: 10 do: [:k | s := s + k]. s", "55"},
        {"| s | s := 0. 10 to: 1 by: -3 do: [:k | s := s * 10 + k]. s", "10741"},
        {"| s | s := 0. 1 to: 2 by: 0.5 do: [:k | s := s + k]. s", "4.5"},
        {"| s step | s := 0. step := 2. 1 to: 9 by: step do: [:k | s := s + k]. s", "25"},
        {"| s b | s := 0. b := [:k | s := s + k]. 1 to: 4 do: b. s", "10"},
        {"| n | n := 0. 4 timesRepeat: [n := n + 2]. n", "8"},
        {"| n b | n := 0. b := [n := n + 1]. 3 timesRepeat: b. n", "3"},
        {"1 to: 3 do: [:k | k]", "1"},
        {"| s | s := 0. 1 to: 0 do: [:k | s := 1]. s", "0"},
        {"| s | s := 0. 1 to: 3 do: [:i | 1 to: i do: [:j | s := s + j]]. s", "10"},
        {"x := 3. y := x > 2 ifTrue: [| t | t := x * 2. t + 1] ifFalse: [0]. y", "7"},
    });
}

// What kind of collection comes back depends on the message: select: on a string answers a string,
// but collect: answers an array, since its block may answer anything. indexOf: answers 0 for what
// is absent, positions starting at 1. sort reorders its receiver, as the row shows that prints a
// afterwards. copyFrom: 2 to: 1 is a valid empty range, whereas a start of 0 is an error. The rows
// with odd and asUppercase expect those messages to be missing, so adding them to the language
// changes these answers.
TEST(Programs, CollectionsEnumerate) {
    expectAnswers({
        {"(#(1 2 3) collect: [:x | x * x])", "(1 4 9)"},
        {"{1. 2. 3. 4} select: [:x | x odd]",
         "error 4031: message not understood: SmallInteger does not understand #odd"},
        {"{1. 2. 3. 4} select: [:x | x \\\\ 2 = 0]", "(2 4)"},
        {"{1. 2. 3. 4} reject: [:x | x \\\\ 2 = 0]", "(1 3)"},
        {"{1. 2. 3. 4} detect: [:x | x > 2] ifNone: [0]", "3"},
        {"{1. 2. 3. 4} detect: [:x | x > 9] ifNone: [0]", "0"},
        {"{1. 2. 3. 4} inject: 0 into: [:a :b | a + b]", "10"},
        {"{1. 2. 3} anySatisfy: [:x | x > 2]", "true"},
        {"{1. 2. 3} anySatisfy: [:x | x > 3]", "false"},
        {"{1. 'two'. 3} includes: 'two'", "true"},
        {"{1. 'two'. 3} includes: 4", "false"},
        {"{#a. #b. #c} indexOf: #c", "3"},
        {"{#a. #b. #c} indexOf: #d", "0"},
        {"| w | w := WriteStream on: String new. {1. 2. 3} do: [:x | w print: x] separatedBy: [w nextPutAll: ', ']. "
         "w contents",
         "'1, 2, 3'"},
        {"'hello' collect: [:c | c value]", "(104 101 108 108 111)"},
        {"'hello' select: [:c | c value > 104]", "'llo'"},
        {"'hello' detect: [:c | c value > 104] ifNone: [nil]", "$l"},
        {"'abc' reverse", "'cba'"},
        {"'abc' collect: [:c | c asUppercase]",
         "error 4031: message not understood: Character does not understand #asUppercase"},
        {"#(1 $a 'b' #c d at:put: (2 3) #(4) nil true -5 2.5)", "(1 $a 'b' #c #d #at:put: (2 3) (4) nil true -5 2.5)"},
        {"'hello world' copyFrom: 7 to: 11", "'world'"},
        {"'abc' includes: $b", "true"},
        {"(1 to: 5) inject: 0 into: [:a :b | a + b]", "15"},
        {"(1 to: 10 by: 3) collect: [:x | x]", "(1 4 7 10)"},
        {"(1 to: 10) select: [:x | x \\\\ 3 = 0]", "(3 6 9)"},
        {"(5 to: 1 by: -2) asArray", "(5 3 1)"},
        {"(1 to: 0) asArray", "()"},
        {"(1 to: 5) printString", "'(1 to: 5)'"},
        {"(1 to: 5) size", "5"},
        {"(1 to: 4) reverse", "(4 3 2 1)"},
        {"#(3 1 2) reverse", "(2 1 3)"},
        {"{1. 2. 3. 4. 5} copyFrom: 2 to: 4", "(2 3 4)"},
        {"{1. 2. 3} copyFrom: 2 to: 1", "()"},
        {"{1. 2} copyFrom: 0 to: 1", "error 4023: index out of range: copyFrom: 0 to: 1 of a collection of size 2"},
        {"{5. 3. 9. 1. 7} sort", "(1 3 5 7 9)"},
        {"{5. 3. 9. 1. 7} sort: [:a :b | a > b]", "(9 7 5 3 1)"},
        {"{'pear'. 'apple'. 'fig'} sort", "('apple' 'fig' 'pear')"},
        {"{'pear'. 'apple'. 'fig'} sort: [:a :b | a size <= b size]", "('fig' 'pear' 'apple')"},
        {"| a | a := {3. 1. 2}. a sort. a", "(1 2 3)"},
        {"{} sort", "()"},
        {"{1. 2} asOrderedCollection", "an OrderedCollection(1 2)"},
        {"(1 to: 3) asOrderedCollection", "an OrderedCollection(1 2 3)"},
        {"{1. 2. 2. 3. 1} asSet size", "3"},
    });
}

// Dictionaries print and list their entries in the order they were added, and the expected texts
// rely on it. Keys are compared by equality, so 2.0 finds what was stored under 2, and a second
// at:put: under an equal key replaces the value without adding an entry. add: answers the element
// and not the collection, which is why the other programs end by naming the collection.
// Enumerating a dictionary passes its values, so inject:into: over 1 and 2 gives 3.
TEST(Programs, OrderedCollectionsDictionariesSetsAndStreams) {
    // Adding 7, 8 and 9, then removing the first and the last, leaves one element: (7 9 1). A
    // stream made with on: starts empty even over 'xyz', while with: keeps the text and appends to
    // it. print: writes a string with its quotes and nextPutAll: without; since the contents are
    // printed once more, the quotes around q appear doubled in the expected text.
    expectAnswers({
        {"OrderedCollection new", "an OrderedCollection()"},
        {"| c | c := OrderedCollection new. c add: 2. c add: 3. c addFirst: 1. c", "an OrderedCollection(1 2 3)"},
        {"| c | c := OrderedCollection new. c add: 5", "5"},
        {"| c | c := OrderedCollection new. c addAll: {1. 2. 3}. c removeFirst. c removeLast. c",
         "an OrderedCollection(2)"},
        {"| c | c := OrderedCollection new. c addAll: #(7 8 9). {c removeFirst. c removeLast. c size}", "(7 9 1)"},
        {"| c | c := OrderedCollection new. c add: 'a'. c at: 1 put: 'b'. {c at: 1. c size}", "('b' 1)"},
        {"OrderedCollection new removeFirst",
         "error 4023: index out of range: #removeFirst of an empty OrderedCollection"},
        {"| c | c := OrderedCollection new. c add: 1. c at: 2",
         "error 4023: index out of range: index 2 of a collection of size 1"},
        {"| c | c := OrderedCollection new. 1 to: 5 do: [:i | c add: i * i]. (c select: [:x | x > 5]) printString",
         "'an OrderedCollection(9 16 25)'"},
        {"| c | c := {1. 2. 3} asOrderedCollection. c collect: [:x | x + 1]", "an OrderedCollection(2 3 4)"},
        {"| c | c := {3. 1. 2} asOrderedCollection. c sort. c", "an OrderedCollection(1 2 3)"},
        {"| c | c := {1. 2} asOrderedCollection. c asArray", "(1 2)"},
        {"| d | d := Dictionary new. d at: #a put: 1. d at: 'b' put: 2. d", "a Dictionary(#a->1 'b'->2)"},
        {"| d | d := Dictionary new. d at: #a put: 1. d at: #a put: 5. {d at: #a. d size}", "(5 1)"},
        {"| d | d := Dictionary new. d at: 'k' put: 1. d at: 'k'", "1"},
        {"| d | d := Dictionary new. d at: 2 put: 'two'. d at: 2.0", "'two'"},
        {"| d | d := Dictionary new. d at: #a ifAbsent: [0]", "0"},
        {"| d | d := Dictionary new. d at: #a", "error 4042: key not found: #a in a Dictionary()"},
        {"| d | d := Dictionary new. d at: #a put: 1. d at: #b put: 2. {d keys. d values}", "((#a #b) (1 2))"},
        {"| d | d := Dictionary new. d at: #a put: 1. d at: #b put: 2. d removeKey: #a. d", "a Dictionary(#b->2)"},
        {"| d | d := Dictionary new. d removeKey: #x", "error 4042: key not found: #x in a Dictionary()"},
        {"| d w | d := Dictionary new. d at: #x put: 1. d at: #y put: 2. w := WriteStream on: String new. "
         "d keysAndValuesDo: [:k :v | w nextPutAll: k. w print: v]. w contents",
         "'x1y2'"},
        {"| d | d := Dictionary new. d at: #x put: 1. d at: #y put: 2. d inject: 0 into: [:a :b | a + b]", "3"},
        {"| d | d := Dictionary new. d at: #x put: 3. d collect: [:v | v * 2]", "(6)"},
        {"Globals at: #answer put: 42. Globals at: #answer ifAbsent: [0]", "42"},
        {"Globals at: #missing ifAbsent: ['none']", "'none'"},
        {"Globals class superclass", "Dictionary"},
        {"| s | s := Set new. s add: 1. s add: 2. s add: 1. s size", "2"},
        {"| s | s := Set new. s add: 'a'. s add: 'a'. s", "a Set('a')"},
        {"| s | s := Set new. s add: 3. s remove: 3. s", "a Set()"},
        {"| s | s := Set new. s add: 3. s includes: 3", "true"},
        {"| s | s := Set new. s remove: 3", "error 4042: key not found: 3 in a Set()"},
        {"| w | w := WriteStream on: String new. w nextPutAll: 'ab'. w print: 12. w nextPut: $!. w contents",
         "'ab12!'"},
        {"| w | w := WriteStream on: String new. w print: 'q'. w space. w print: #s. w contents", "'''q'' #s'"},
        {"| w | w := WriteStream on: String new. w nextPutAll: 3",
         "error 4021: argument of the wrong kind: #nextPutAll: expects a string, not SmallInteger"},
        {"| w | w := WriteStream with: 'abc'. w nextPutAll: 'def'. w contents", "'abcdef'"},
        {"| w | w := WriteStream on: 'xyz'. w nextPutAll: 'a'. w contents", "'a'"},
        {"WriteStream on: 3", "error 4021: argument of the wrong kind: #on: expects a String, not SmallInteger"},
    });
}

// Integers past the small ones (2^29) computed inside an execution are the same values, with
// the same identities, as the LargeIntegers they have always been, wherever they go.
TEST(Programs, LargeIntegersAreExactWhereverTheyGo) {
    // The sum of 1 to 100000 is 100000 * 100001 / 2 = 5000050000, well past 2^29 = 536870912.
    // Division rounds toward minus infinity: -1000000000000 // 7 is -142857142858, which leaves
    // the remainder 6. 4611686018427387904 is 2^62, so doubling it gives 2^63, one more than a
    // signed 64-bit integer holds, and must fail instead of wrapping. kept and big are set by one
    // program and read by the next, so those rows must stay in this order and in one session.
    expectAnswers({
        {"| s | s := 0. 1 to: 100000 do: [:i | s := s + i]. s", "5000050000"},
        {"| s | s := 0. 1 to: 100000 do: [:i | s := s + i]. s class", "LargeInteger"},
        {"(1 to: 100000) asArray inject: 0 into: [:s :x | s + x]", "5000050000"},
        {"| s a | s := 0. a := Array new: 2. 1 to: 100000 do: [:i | s := s + i]. a at: 1 put: s. "
         "a at: 2 put: s - 5000000000. {a at: 1. a at: 2. (a at: 1) printString}",
         "(5000050000 50000 '5000050000')"},
        // What the execution stored, read after it ended: by the client, and by the next one.
        {"| s | s := 1000000000 * 4. kept := Array new: 2. kept at: 1 put: s. kept at: 2 put: s + 1. kept",
         "(4000000000 4000000001)"},
        {"{kept at: 1. (kept at: 2) - (kept at: 1). (kept at: 1) class}", "(4000000000 1 LargeInteger)"},
        {"| s o | o := OrderedCollection new. s := 1000000000. 1 to: 3 do: [:i | s := s + s. o add: s]. o",
         "an OrderedCollection(2000000000 4000000000 8000000000)"},
        {"| s | s := 1000000000 * 4. {s. s + 1. s - 8000000000. s * -2}",
         "(4000000000 4000000001 -4000000000 -8000000000)"},
        {"| s | s := 0 - 1000000000000. {s // 7. s \\\\ 7. s // -7. (s * 3) // s}", "(-142857142858 6 142857142857 3)"},
        {"| s | s := 1000000000 * 4. {s < 4000000001. s > 4000000001. s = 4000000000. s = 4000000000.0. s max: 5}",
         "(true false true true 4000000000)"},
        // Identity as before: a value and its copies are one object, two computations two.
        {"| s t a | s := 1000000000 * 4. t := s. a := {s}. {s == t. (a at: 1) == s. s == (1000000000 * 4)}",
         "(true true false)"},
        // Many values made and dropped between a value and its copy leave them one.
        {"| s keep x | s := 1000000000 * 4. keep := s. 1 to: 20000 do: [:i | x := s + i]. {keep == s. keep. x}",
         "(true 4000000000 4000020000)"},
        {"| s set | s := 1000000000 * 4. set := Set new. set add: s. set add: 4000000000. set add: 4000000000.0. "
         "{set size. set includes: 2000000000 * 2. (set asArray at: 1) == s}",
         "(1 true true)"},
        {"| d s | d := Dictionary new. s := 1000000000 * 4. d at: s put: #big. {d at: 4000000000. d keys}",
         "(#big (4000000000))"},
        {"| s b | s := 0. b := [s]. 1 to: 100000 do: [:i | s := s + i]. b value", "5000050000"},
        {"| b | b := [:k | k * 1000000000]. (b value: 7) + (b value: 8)", "15000000000"},
        {"big := 1000000000 * 6. big + 1", "6000000001"},
        {"big", "6000000000"},
        {"((1000000000 * 4) to: (1000000000 * 4) + 2) asArray", "(4000000000 4000000001 4000000002)"},
        {"| n | n := 0. (1000000000 * 4) to: (1000000000 * 4) + 2 do: [:i | n := n + i]. n", "12000000003"},
        {"(1000000000 * 4) printString , '!'", "'4000000000!'"},
        // Sent what the language's own methods answer, with blocks that are no literals.
        {"| n b | n := 0. b := [:i | n := n + i]. (1000000000 * 4) to: (1000000000 * 4) + 1 do: b. n", "8000000001"},
        {"| b | b := [:x | x + 1]. (1000000000 * 4) ifNotNil: b", "4000000001"},
        {"[:a :b | a + b] valueWithArguments: 1000000000 * 4",
         "error 4021: argument of the wrong kind: #valueWithArguments: expects an Array, not LargeInteger"},
        {"| s | s := 4611686018427387904. s + s",
         "error 4037: integer overflow: 4611686018427387904 + 4611686018427387904"},
        {"| s | s := 1000000000 * 4. s foo",
         "error 4031: message not understood: LargeInteger does not understand #foo"},
        {"(1000000000 * 4) ifTrue: [1]",
         "error 4031: message not understood: LargeInteger does not understand #ifTrue:"},
    });
}

// Dictionaries and sets past a few entries find keys through an index in memory: the same
// answers as a search of their entries, whatever changed since it was built.
TEST(Programs, LargeDictionariesAndSetsAnswerAsASearchWould) {
    // The 100 entries or fewer are enough to leave the small case. In the program with k, the key
    // is changed after a lookup has already run, so an index built by then no longer fits: the
    // entry must be found under 'ok', and two blanks must find nothing. Storing under 7.0 replaces
    // the value of 7 but keeps the old key and the size of 50. Removing 3 and adding 31 gives 30
    // entries again. Among equal elements a set keeps the first, so 1, 1.0, 'a', #a, 2 and 1 leave
    // (1 'a' 2).
    expectAnswers({
        {"| d | d := Dictionary new. 1 to: 100 do: [:i | d at: i printString put: i]. "
         "{d size. d at: '57'. d at: 57 ifAbsent: [#none]. d includesKey: '100'. d keys first. d values last}",
         "(100 57 #none true '1' 100)"},
        {"| d | d := Dictionary new. 1 to: 50 do: [:i | d at: i put: i]. d at: 7.0 put: #seven. "
         "{d size. d at: 7. d keys at: 7}",
         "(50 #seven 7)"},
        {"| d k | d := Dictionary new. k := String new: 2. 1 to: 40 do: [:i | d at: i put: i]. d at: k put: #mine. "
         "d at: 5. k at: 1 put: $o. k at: 2 put: $k. {d at: 'ok' ifAbsent: [#lost]. d at: '  ' ifAbsent: [#gone]}",
         "(#mine #gone)"},
        {"| d | d := Dictionary new. 1 to: 30 do: [:i | d at: i put: i * i]. d removeKey: 3. d at: 31 put: 0. "
         "{d size. d at: 30. d at: 31. d includesKey: 3. d keys first. d keys last}",
         "(30 900 0 false 1 31)"},
        {"| d | d := Dictionary new. 1 to: 30 do: [:i | d at: i put: i]. d at: 10 put: 0. "
         "{d at: 10. d keys indexOf: 10. d size}",
         "(0 10 30)"},
        {"| s | s := Set new. 1 to: 100 do: [:i | s add: i \\\\ 40]. {s size. s includes: 39. s includes: 40. s "
         "includes: 5.0}",
         "(40 true false true)"},
        {"| s | s := Set new. 1 to: 30 do: [:i | s add: i]. s remove: 10. s add: 10. {s size. s asArray last}",
         "(30 10)"},
        {"{1. 1.0. 'a'. #a. 2. 1} asSet asArray", "(1 'a' 2)"},
        {"| a | a := (1 to: 1000) collect: [:i | i \\\\ 10]. a asSet size", "10"},
    });
}

// Filling a dictionary and a set and finding each key again costs about as much per key at
// 40,000 keys as at 10,000: a search of the entries would cost four times as much per key
// (sixteen times in all). Bounded by what the smaller size took in the same run.
TEST(Programs, FindingAKeyCostsNoMoreInALargerDictionaryOrSet) {
    const jint session = startSession({.preloadSize = 64});
    // Runs the program for n keys three times and answers the shortest time, so that a pause of
    // the machine in one round does not decide the result.
    auto fastest = [&](long long n) {
        const std::string count = std::to_string(n);
        // The program files i under its printed form and i * 7 in the set, then looks each of them
        // up again: the first figure adds up the values found, the second counts the members
        // found.
        const std::string program =
            "| d s | d := Dictionary new. s := Set new. 1 to: " + count +
            " do: [:i | d at: i printString put: i. s add: i * 7]. "
            "{(1 to: " +
            count + ") inject: 0 into: [:sum :i | sum + (d at: i printString)]. (1 to: " + count +
            ") inject: 0 into: [:sum :i | (s includes: i * 7) ifTrue: [sum + 1] ifFalse: [sum]]}";
        // Both figures follow from n, so a key that is lost or mixed up fails the test too: for
        // 10,000 they are 50005000 and 10000.
        const std::string answer = "(" + std::to_string(n * (n + 1) / 2) + " " + count + ")";
        auto best = std::chrono::nanoseconds::max();
        for (int round = 0; round < 3; ++round) {
            const auto before = std::chrono::steady_clock::now();
            EXPECT_EQ(answerOf(session, program), answer);
            best = std::min(
                best, std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - before));
        }
        return best;
    };
    const auto small = fastest(10000);
    const auto large = fastest(40000);
    // Four times as many keys should take about four times as long, and a search of the entries
    // about sixteen times. The factor 10 lies between the two and leaves room for noise on either
    // side.
    EXPECT_LT(large, 10 * small) << "10,000 keys: " << small.count() << " ns; 40,000 keys: " << large.count() << " ns";
}

// A ^ inside a block ends the method that made the block, here the whole program, and not just the
// block. In the second program x = 2 answers 200 at once; 3 is never visited and the final 0 never
// reached. With b, value: 0 falls through to 'small' and the program goes on, while value: 5
// answers 'big' and skips the rest. detect: without ifNone: is an error when nothing fits.
TEST(Programs, ReturnAnswersFromTheMethodThatMadeTheBlock) {
    // The rows with kept belong together: the first stores the block, the next runs it from a
    // later execution, where its method has ended. numArgs still answers, since it does not run
    // the block.
    expectAnswers({
        {"^3. 4", "3"},
        {"#(1 2 3) do: [:x | x = 2 ifTrue: [^x * 100]]. 0", "200"},
        {"{1. 2. 3} detect: [:x | x > 1]", "2"},
        {"{1. 2. 3} detect: [:x | x > 5]", "error 4033: error: no element satisfies the block"},
        {"| b | b := [:x | x > 1 ifTrue: [^'big']. 'small']. {b value: 0. 'after'}", "('small' 'after')"},
        {"| b | b := [:x | x > 1 ifTrue: [^'big']. 'small']. b value: 5. 'not reached'", "'big'"},
        // A block kept from an execution that has ended: its ^ has no method to return from.
        {"kept := [:x | ^x]. 1", "1"},
        {"kept value: 5",
         "error 4039: cannot return: the block's method has returned: ^ in a block after its method "
         "returned"},
        {"kept numArgs", "1"},
    });
}

// Parse errors give a position counted from 1, at the token that is wrong: in [:x | x := 1] it is
// the second x, the seventh character. Where something is missing at the end, the position is one
// past the text, so the five characters of [1. 2 give 6. Errors while running name the receiver's
// class or the kind of argument expected. The two ifTrue: rows on 3 expect the same error whether
// the block is written in place or comes from a variable.
TEST(Programs, FailuresInBlocksAndControlFlowAreErrorsOfTheirOwn) {
    // The last two programs frame the limit on depth: a recursion of 1000 calls must succeed, and
    // one without an end must stop with its own error number instead of exhausting the native
    // stack.
    expectAnswers({
        {"[:x | x] value", "error 4034: wrong number of arguments: [:x | x] takes 1, given 0"},
        {"[:x | x] value: 1 value: 2", "error 4034: wrong number of arguments: [:x | x] takes 1, given 2"},
        {"[:x | x] valueWithArguments: #(1 2)", "error 4034: wrong number of arguments: [:x | x] takes 1, given 2"},
        {"[:x | x] valueWithArguments: 3",
         "error 4021: argument of the wrong kind: #valueWithArguments: expects an Array, not SmallInteger"},
        {"3 ifTrue: [4]", "error 4031: message not understood: SmallInteger does not understand #ifTrue:"},
        {"| b | b := [4]. 3 ifTrue: b",
         "error 4031: message not understood: SmallInteger does not understand #ifTrue:"},
        {"nil and: [true]", "error 4031: message not understood: UndefinedObject does not understand #and:"},
        {"[3] whileTrue: [4]",
         "error 4021: argument of the wrong kind: #whileTrue: expects its block to answer a boolean, not SmallInteger"},
        {"'a' to: 3 do: [:i | i]", "error 4021: argument of the wrong kind: #to:do: expects numbers, not String"},
        {"1 to: 3 by: 0 do: [:i | i]", "error 4033: error: to:by:do: with a step of 0"},
        {"'x' timesRepeat: [1]", "error 4021: argument of the wrong kind: #timesRepeat: expects numbers, not String"},
        {"[:x | x := 1]", "error 4030: parse error: position 7: cannot assign to the argument x"},
        {"self := 1", "error 4030: parse error: position 1: cannot assign to self"},
        {"| a a | a", "error 4030: parse error: position 5: 'a' is declared twice"},
        {"[:x x]", "error 4030: parse error: position 5: expected '|' after the block's arguments"},
        {"[1. 2", "error 4030: parse error: position 6: expected '.' or the end"},
        {"#(1 2", "error 4030: parse error: position 6: expected ')'"},
        {"super foo", "error 4030: parse error: position 1: super is not supported"},
        {"self", "nil"},
        {"| r | r := [:n | n = 0 ifTrue: [0] ifFalse: [1 + (r value: n - 1)]]. r value: 1000", "1000"},
        {"| r | r := [:n | r value: n + 1]. r value: 0", "error 4041: recursion too deep: more than 100000 frames"},
    });
}

// A failure inside a block stops the process there; resumed, the failed send answers the
// replacement and the loop, the block and the text run on; a ^ after it still returns.
TEST(Programs, AFailureInsideABlockIsResumedWhereItStopped) {
    const jint session = startSession({.preloadSize = 64});
    // With 5 the sum becomes 10 / 5 = 2; with 0 the division fails and the process stops there.
    Outcome ran = run(session, "| s | s := 0. #(5 0 2) do: [:x | s := s + (10 / x)]. s");
    ASSERT_EQ(ran.error.number, 4032) << ran.shown;
    // error.context identifies the stopped process. The 100 takes the place of the failed 10 / 0,
    // so s becomes 2 + 100 = 102, and the last round adds 10 / 2 = 5 to make 107.
    EXPECT_EQ(table().ZafResume(static_cast<OopType>(ran.error.context), store::intOop(100), 0, 0), store::intOop(107));
    // For 4 the quotient is not above 4, so the loop goes on to 0 and fails. Resumed with 5, the
    // comparison holds and ^x answers 0; the 3 and #none are never reached.
    ran = run(session, "{4. 0. 3} do: [:x | (10 / x) > 4 ifTrue: [^x]]. #none");
    ASSERT_EQ(ran.error.number, 4032) << ran.shown;
    EXPECT_EQ(table().ZafResume(static_cast<OopType>(ran.error.context), store::intOop(5), 0, 0), store::intOop(0));
    // A large integer the stopped process held, computed and never stored, is still its value.
    ran = run(session, "| s | s := 1000000000 * 4. 1 to: 3000 do: [:i | s := s + 1]. s + (10 / 0)");
    ASSERT_EQ(ran.error.number, 4032) << ran.shown;
    // Another execution runs in the same session while the process is stopped, which must not
    // disturb what that process holds.
    EXPECT_EQ(shown(session, "3 + 4"), "7");
    // The loop brought s to 4000003000 before the failure, and the 5 given for 10 / 0 makes it
    // 4000003005.
    EXPECT_EQ(store::printed(table().ZafResume(static_cast<OopType>(ran.error.context), store::intOop(5), 0, 0)),
              "4000003005");
}

// The processor time this thread has used: what a call did, however long a loaded machine
// kept the thread waiting in it.
std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are joined into one duration, so two readings can be subtracted
    // directly.
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A long execution holds no native call: its start and each poll run a slice of it, and another
// session answers in between.
TEST(Programs, ALongExecutionRunsASliceAtEachPollWhileAnotherSessionAnswers) {
    const jint first = startSession({.preloadSize = 64});
    const jint second = loginTo("local");
    // The records and strings made below are local references; this frame releases them together
    // at the end.
    jni()->PushLocalFrame(16);
    jobject exc = newException();
    jobject result = newReport();
    std::chrono::nanoseconds longest{}, total{};
    // Runs one call, passes its code through, and adds the processor time it took to the total and
    // to the record of the longest.
    auto timed = [&](auto call) {
        const auto before = threadTime();
        const jint code = call();
        const auto took = threadTime() - before;
        longest = std::max(longest, took);
        total += took;
        return code;
    };
    // The 0 says only that the execution was started; its answer comes through the polls. Adding 2
    // two million times gives the 4000000 checked below.
    ASSERT_EQ(
        timed([&] { return executeStr(first, jstr("| s | s := 0. 1 to: 2000000 do: [:i | s := s + 2]. s"), exc); }), 0);
    int polls = 0;
    jint code;
    // A code of 1 means that the execution is still running; each round lets it run a further
    // slice.
    while ((code = timed([&] { return nbEnd(first, result, exc); })) == 1) {
        ++polls;
        // Asks the other session at polls 1, 51, 101 and so on, often enough to fall between
        // slices without slowing the test much. These calls are outside timed, so they do not
        // enter the totals.
        if (polls % 50 == 1) {
            EXPECT_EQ(shown(second, "3 + 4"), "7");
        }
    }
    ASSERT_EQ(code, 0);
    EXPECT_EQ(longField(result, "valueLong"), 4000000);
    // Without this the loop could pass with an execution that finished in its first slices, having
    // shown nothing about taking turns.
    EXPECT_GT(polls, 10);
    // Compares calls with one another and not with a fixed time, so it holds on slow and fast
    // machines alike: no single call may reach a quarter of the total.
    EXPECT_LT(longest * 4, total) << "one call did a quarter of the whole execution's work";
    jni()->PopLocalFrame(nullptr);
}

TEST(Programs, TheStepLimitEndsARunawayExecutionAndResumingGrantsAsManyAgain) {
    const jint session = startSession({.preloadSize = 64});
    // The setting lies outside the session, so it stays in force until it is put back to 0 below.
    zafStandInSettings()->executionStepLimit = 100000;
    // n is not declared, so it outlives the program and can be read after the stop.
    Outcome ran = run(session, "n := 0. [n := n + 1. true] whileTrue");
    EXPECT_EQ(ran.shown, "error 4043: execution step limit reached: more than 100000 steps");
    // Tells how many rounds fitted within the limit. Reading it is an execution of its own, short
    // enough to stay under the same limit.
    const std::string counted = shown(session, "n printString");
    // Resumed, it runs about as many steps again and stops at the limit once more.
    EXPECT_EQ(table().ZafResume(static_cast<OopType>(ran.error.context), store::kNil, 0, 0), store::kNil);
    // The nil from the resume could also be an ordinary answer, so the error is asked for
    // directly; 1 says that there was one.
    ZafErrorRecord again{};
    ASSERT_EQ(table().ZafPollError(&again), 1);
    EXPECT_EQ(again.number, 4043);
    // The same process has stopped again, so it could be resumed once more.
    EXPECT_EQ(again.context, static_cast<OopType>(ran.error.context));
    // The limit is counted in rounds of a few hundred steps, which slices may cut: about twice.
    const long long once = std::stoll(counted);
    // The tolerance is one hundredth of the first count plus 2: had the first run made 10000
    // rounds, the total may differ from 20000 by 102.
    EXPECT_NEAR(std::stoll(shown(session, "n printString")), 2 * once, once / 100 + 2);
    zafStandInSettings()->executionStepLimit = 0;
    // With the limit gone the session still runs programs, although the process it stopped was
    // never finished.
    EXPECT_EQ(shown(session, "3 + 4"), "7");
}

// A program without an end is started and polled once, so that it is certainly under way when the
// session logs out. The logout must return instead of waiting for it, and a later login must be
// able to run programs.
TEST(Programs, ALogoutEndsAnExecutionStillRunning) {
    const jint session = startSession({.preloadSize = 64});
    jni()->PushLocalFrame(8);
    ASSERT_EQ(executeStr(session, jstr("[true] whileTrue"), newException()), 0);
    // The 1 confirms that the execution is still running at this point; otherwise the logout would
    // have nothing to end.
    EXPECT_EQ(nbEnd(session, newReport(), newException()), 1);
    jni()->PopLocalFrame(nullptr);
    EXPECT_EQ(logout(session), 0);
    const jint next = loginTo("local");
    EXPECT_EQ(shown(next, "3 + 4"), "7");
}

// Between two polls the execution's objects are held: garbage collected at every slice takes
// none of them.
TEST(Programs, WhatALongExecutionHoldsSurvivesTheCollectionsBetweenItsSlices) {
    const jint session = startSession({.preloadSize = 64});
    // Holds for every execution until it is reset, so it is put back as soon as the program has
    // run.
    zafStandInSettings()->collectEagerly = 1;
    // Both objects are computed while running and are reachable only through the execution's own
    // variables: the joined string from before the loop, and the array holding 150000 from halfway
    // through. If a collection overlooked those variables, the printed answer would show it. The
    // loop of 300000 rounds makes sure that there are slices between which to collect.
    Outcome ran = run(session,
                      "| a s | a := Array new: 2. a at: 1 put: 'kept' , '!'. s := 0. "
                      "1 to: 300000 do: [:i | s := s + 1. i = 150000 ifTrue: [a at: 2 put: {i}]]. a printString");
    zafStandInSettings()->collectEagerly = 0;
    EXPECT_EQ(ran.shown, "('kept!' (150000))");
}

// A handler for each error of the language: the class the error is an instance of, its number
// and its text, each as the error would stop the execution with.
TEST(Handlers, EachErrorOfTheLanguageIsAnInstanceOfItsClass) {
    // The handler's class is matched by inheritance, so Error and Exception take the language's
    // errors as well, and a handler for an unrelated class lets the error go on to stop the
    // program with its usual text. Classes joined by a comma form an ExceptionSet that takes what
    // any of them would. Something that is no class, such as 3, simply matches nothing, alone or
    // within a set; it does not cause an error of its own. The row that sets kept must stay before
    // the one that calls it, which needs a block whose method has ended.
    expectAnswers({
        {"[nil foo] on: MessageNotUnderstood do: [:e | {e class. e errorNumber. e messageText}]",
         "(MessageNotUnderstood 4031 'message not understood: UndefinedObject does not understand #foo')"},
        {"[1 / 0] on: ZeroDivide do: [:e | {e class. e errorNumber. e messageText}]",
         "(ZeroDivide 4032 'division by zero: 1 / 0')"},
        {"[self error: 'mine'] on: Error do: [:e | {e class. e errorNumber. e messageText}]", "(Error 4033 'mine')"},
        {"[[:x | x] value] on: WrongArgumentCount do: [:e | {e class. e errorNumber}]", "(WrongArgumentCount 4034)"},
        {"[noSuchName] on: UndefinedVariable do: [:e | {e class. e errorNumber. e messageText}]",
         "(UndefinedVariable 4035 'undefined variable: noSuchName')"},
        {"[3 + 'a'] on: WrongClass do: [:e | {e class. e errorNumber}]", "(WrongClass 4021)"},
        {"[#(1 2) at: 3] on: IndexOutOfRange do: [:e | {e class. e errorNumber}]", "(IndexOutOfRange 4023)"},
        {"[9223372036854775807 + 1] on: IntegerOverflow do: [:e | {e class. e errorNumber}]", "(IntegerOverflow 4037)"},
        {"[SmallInteger new] on: BadArgument do: [:e | {e class. e errorNumber}]", "(BadArgument 4025)"},
        {"kept := [:x | ^x]. 1", "1"},
        {"[kept value: 2] on: BlockCannotReturn do: [:e | {e class. e errorNumber}]", "(BlockCannotReturn 4039)"},
        {"[Dictionary new at: #k] on: KeyNotFound do: [:e | {e class. e errorNumber}]", "(KeyNotFound 4042)"},
        // The arguments the error carries (for a message not understood: the receiver and the selector).
        {"[3 foo: 4] on: MessageNotUnderstood do: [:e | e arguments]", "(3 #foo:)"},
        // Each class is one of Error's, and Error one of Exception's: either takes every one.
        {"[1 / 0] on: Error do: [:e | e class]", "ZeroDivide"},
        {"[nil foo] on: Exception do: [:e | e class]", "MessageNotUnderstood"},
        {"{ZeroDivide superclass. Error superclass. Exception superclass. ZeroDivide errorNumber. Error errorNumber}",
         "(Error Exception Object 4032 4033)"},
        // A handler for another class lets the error by; a set of classes takes any of its own.
        {"[1 / 0] on: KeyNotFound do: [:e | 0]", "error 4032: division by zero: 1 / 0"},
        {"[1 / 0] on: KeyNotFound , ZeroDivide do: [:e | e class]", "ZeroDivide"},
        {"[nil foo] on: KeyNotFound , ZeroDivide , MessageNotUnderstood do: [:e | 7]", "7"},
        {"[nil foo] on: KeyNotFound , ZeroDivide do: [:e | 7]",
         "error 4031: message not understood: UndefinedObject does not understand #foo"},
        {"[1 / 0] on: 3 do: [:e | 0]", "error 4032: division by zero: 1 / 0"},
        {"(ZeroDivide , KeyNotFound) class", "ExceptionSet"},
        {"[1 / 0] on: ZeroDivide , 3 do: [:e | e class]", "ZeroDivide"},
        {"[nil foo] on: ZeroDivide , 3 do: [:e | 0]",
         "error 4031: message not understood: UndefinedObject does not understand #foo"},
    });
}

// The language never reaches the store's fixed objects, so a text bound to one (a class's name)
// makes the error: a write into it.
TEST(Handlers, AWriteIntoAFixedObjectIsAReadOnlyObject) {
    const jint session = startSession({.preloadSize = 64});
    ASSERT_EQ(shown(session, "3"), "3");  // the session current for the calls of the table below
    // The first of the objects the class refers to by name is the text of that name, which is one
    // of the fixed ones.
    const OopType fixed = store::named(store::classNamed("Array"))[0];
    // The name to bind and the object it stands for, in the order that executeNamed:value: takes
    // them; the program text is the receiver.
    const OopType args[] = {store::newString("fixed"), fixed};
    table().ZafStartPerform(
        store::newString("[fixed at: 1 put: $x] on: ReadOnlyObject do: [:e | {e class. e errorNumber}]"),
        "executeNamed:value:", args, 2);
    OopType* holder = nullptr;
    int answer;
    // The body is empty because the poll itself moves the execution on; any answer other than 1
    // ends the loop.
    while ((answer = table().ZafPollResult(&holder)) == 1) {
    }
    // On failure the message carries the client error's text, and the ASSERT keeps holder from
    // being read without a result.
    ASSERT_EQ(answer, ZAF_RESULT_READY) << store::takeClientError().second;
    EXPECT_EQ(store::printed(*holder), "(ReadOnlyObject 4026)");
}

// Reaching the end of a handler answers its last value in place of the whole on:do:, as return:
// does. resume: instead puts a value where the failure was: (1 / 0) + 1 resumed with 5 gives 6.
// retry runs the receiver again, so the counter fails at 1, 2 and 3 and answers 4. pass and outer
// part ways when the outer handler resumes with 10: after pass the value lands at the division, 10
// + 100 = 110; after outer it lands in the inner handler, 10 + 1 = 11, and the + 100 is skipped.
TEST(Handlers, AHandlerReturnsRetriesResumesOrPasses) {
    // In the program with e return: 7 inside a second handler, the return ends the outer on:do:,
    // not the nearest one, so the 8 is never reached. The rows with escape depend on their order:
    // the first stores a block whose inner handler contains ^, and the next runs it after its
    // method has ended. An exception stored in kept can still be sent messages, but return: and
    // retry need a handler that is running, and fail with an error that can itself be handled.
    expectAnswers({
        {"[1 / 0] on: ZeroDivide do: [:e | e return: 7]", "7"},
        {"[1 / 0. 5] on: ZeroDivide do: [:e | 8]", "8"},
        {"[1 / 0] on: ZeroDivide do: [9]", "9"},
        {"[1 / 0] on: ZeroDivide do: [:e | e return]", "nil"},
        {"[1 / 0] on: ZeroDivide do: [:a :b | 0]",
         "error 4034: wrong number of arguments: [:a :b | 0] takes 2, given 1"},
        {"[(1 / 0) + 1] on: ZeroDivide do: [:e | e resume: 5]", "6"},
        {"[(1 / 0) + 1] on: ZeroDivide do: [:e | e resume]",
         "error 4031: message not understood: UndefinedObject does not understand #+"},
        {"[(1 / 0) + 1] on: ZeroDivide do: [:e | e isResumable]", "true"},
        {"| n | n := 0. [n := n + 1. n < 4 ifTrue: [1 / 0]. n] on: ZeroDivide do: [:e | e retry]", "4"},
        {"| n | n := 0. [n := n + 1. n < 3 ifTrue: [nil foo]. n * 10] on: MessageNotUnderstood do: [:e | e retry]",
         "30"},
        // pass and signal go to the handlers outside; resumed there, pass answers at the failure,
        // outer where it was sent.
        {"[[1 / 0] on: ZeroDivide do: [:e | e pass]] on: Error do: [:e | e return: 99]", "99"},
        {"[[(1 / 0) + 100] on: ZeroDivide do: [:e | e pass]] on: ZeroDivide do: [:e | e resume: 10]", "110"},
        {"[[(1 / 0) + 100] on: ZeroDivide do: [:e | e outer + 1]] on: ZeroDivide do: [:e | e resume: 10]", "11"},
        {"[[1 / 0] on: ZeroDivide do: [:e | e signal]] on: ZeroDivide do: [:e | 'outer']", "'outer'"},
        {"[[1 / 0] on: KeyNotFound do: [:e | 0]] on: ZeroDivide do: [:e | 42]", "42"},
        {"[[1 / 0] on: ZeroDivide do: [:e | 1]] on: ZeroDivide do: [:e | 2]", "1"},
        // An error inside a handler goes to the handlers outside its on:do:, never to itself.
        {"[[1 / 0] on: ZeroDivide do: [:e | 1 / 0]] on: ZeroDivide do: [:e | 'second']", "'second'"},
        {"[[1 / 0] on: ZeroDivide do: [:e | nil foo]] on: MessageNotUnderstood do: [:e | 'inner']", "'inner'"},
        {"[1 / 0] on: ZeroDivide do: [:e | nil foo]",
         "error 4031: message not understood: UndefinedObject does not understand #foo"},
        {"[1 / 0] on: ZeroDivide do: [:e | [nil foo] on: MessageNotUnderstood do: [:f | e return: 7]. 8]", "7"},
        {"[1 / 0] on: ZeroDivide do: [:e | e foo]",
         "error 4031: message not understood: ZeroDivide does not understand #foo"},
        // ^ in a handler returns from the method that made it, and once that has ended cannot.
        {"#(1 0 2) do: [:x | [10 / x] on: ZeroDivide do: [:e | ^'zero']]. 'none'", "'zero'"},
        {"escape := [:v | [1 / 0] on: ZeroDivide do: [:e | ^v]]. 5", "5"},
        {"escape value: 4",
         "error 4039: cannot return: the block's method has returned: ^ in a block after its method returned"},
        // An exception kept past its handler can no longer be answered for.
        {"| kept | [1 / 0] on: ZeroDivide do: [:e | kept := e]. kept return: 3",
         "error 4025: bad argument: #return: to an exception that no handler is running for"},
        {"| kept | [1 / 0] on: ZeroDivide do: [:e | kept := e]. [kept retry] on: BadArgument do: [:e | e messageText]",
         "'bad argument: #retry to an exception that no handler is running for'"},
    });
}

// signal works on a class and on an instance alike, and an exception without a text of its own
// answers the default 'error'. The row with x == e checks that the handler gets the very object
// that was signalled, not a copy. Signalled errors can be resumed like those of the language: 4
// takes the place of the signal, and adding 1 gives 5.
TEST(Handlers, ErrorsAreSignalledByTheirClassesAndInstances) {
    // Handled, messageText is just the text that was given; unhandled, the error adds the
    // description of its number in front, so 'mine' becomes "division by zero: mine". The last row
    // signals with a number, which is reported in its printed form.
    expectAnswers({
        {"[Error signal: 'boom'] on: Error do: [:e | e messageText]", "'boom'"},
        {"[Error new signal: 'boom'] on: Error do: [:e | {e messageText. e errorNumber}]", "('boom' 4033)"},
        {"[Error signal] on: Error do: [:e | e messageText]", "'error'"},
        {"[ZeroDivide new signal: 'mine'] on: ZeroDivide do: [:e | {e messageText. e errorNumber}]", "('mine' 4032)"},
        {"[ZeroDivide signal: 'mine'] on: Error do: [:e | e class]", "ZeroDivide"},
        {"| e | e := Error new. e messageText: 'set'. [e signal] on: Error do: [:x | x == e]", "true"},
        {"Error new messageText", "'error'"},
        {"[(Error signal: 'x') + 1] on: Error do: [:e | e resume: 4]", "5"},
        // Unhandled, they stop the execution as error: does, with the number of their class.
        {"Error signal: 'unhandled'", "error 4033: error: unhandled"},
        {"ZeroDivide signal: 'mine'", "error 4032: division by zero: mine"},
        {"ZeroDivide new signal", "error 4032: division by zero"},
        {"Error new signal: 3", "error 4033: error: 3"},
    });
}

// ensure: runs its block on every way out of its receiver: its end, a handled error, a ^, a retry;
// ifCurtailed: only on the ways that cut it short.
TEST(Handlers, EnsureRunsOnEveryWayOutAndIfCurtailedOnlyOnTheAbnormalOnes) {
    // The order in log is the point: a handler runs before the unwinding, so 3 is logged ahead of
    // the 2 from the ensure: block. With retry the receiver is left and entered anew, so n is
    // logged as 1, 2 and 3. Resuming leaves nothing, and the ensure: block runs once, at the
    // normal end. Where ^log leaves the program, the answer is the collection itself and not a
    // copy, so what the ensure: blocks add on the way out still shows in it.
    expectAnswers({
        {"| log | log := OrderedCollection new. {[log add: 1. 'end'] ensure: [log add: 2]. log}",
         "('end' an OrderedCollection(1 2))"},
        {"| log | log := OrderedCollection new. [[1 / 0] ensure: [log add: 2]] on: ZeroDivide do: [:e | log add: 3]. "
         "log",
         "an OrderedCollection(3 2)"},
        {"| log | log := OrderedCollection new. #(1 2 3) do: [:x | [x = 2 ifTrue: [^log]] ensure: [log add: x]]. 0",
         "an OrderedCollection(1 2)"},
        {"| log | log := OrderedCollection new. [[^log] ensure: [log add: 1]] ensure: [log add: 2]. 0",
         "an OrderedCollection(1 2)"},
        {"| log n | log := OrderedCollection new. n := 0. "
         "[[n := n + 1. n < 3 ifTrue: [1 / 0]. n] ensure: [log add: n]] on: ZeroDivide do: [:e | e retry]. log",
         "an OrderedCollection(1 2 3)"},
        {"| log | log := OrderedCollection new. [[(1 / 0) + 1] ensure: [log add: 1]] on: ZeroDivide do: [:e | e "
         "resume: 1]. log",
         "an OrderedCollection(1)"},
        {"| log | log := OrderedCollection new. [1 / 0] on: ZeroDivide do: [:e | [e return: 5] ensure: [log add: 1]]. "
         "log",
         "an OrderedCollection(1)"},
        {"| log | log := OrderedCollection new. {[log add: 1] ifCurtailed: [log add: 2]. log}",
         "(1 an OrderedCollection(1))"},
        {"| log | log := OrderedCollection new. [[1 / 0] ifCurtailed: [log add: 2]] on: ZeroDivide do: [:e | 0]. log",
         "an OrderedCollection(2)"},
        {"| log | log := OrderedCollection new. #(1 2) do: [:x | [^log] ifCurtailed: [log add: x]]. 0",
         "an OrderedCollection(1)"},
        // The ensure: block's answer is not the answer, and a failing receiver still runs it.
        {"[3] ensure: [4]", "3"},
        {"| ran | ran := false. [[:x | x] ensure: [ran := true]] on: WrongArgumentCount do: [:e | 0]. ran", "true"},
        // The handler runs before the unwind: the ensure: block has yet to run.
        {"| ran | ran := false. [[:x | x] ensure: [ran := true]] on: WrongArgumentCount do: [:e | ran]", "false"},
        // An error inside an ensure: block an unwind runs goes to the handlers around it.
        {"[[1 / 0] ensure: [nil bar]] on: Error do: [:e | e messageText]",
         "'message not understood: UndefinedObject does not understand #bar'"},
        {"[[1 / 0] ensure: [nil bar]] on: ZeroDivide do: [:e | 5]",
         "error 4031: message not understood: UndefinedObject does not understand #bar"},
        // A ^ in an ifCurtailed: block an unwind runs returns from its method, ending the unwind.
        {"[[nil foo] ifCurtailed: [^3]] on: Error do: [:e | 4]", "3"},
    });
}

// An error that no handler takes stops the execution as any error does: its number, its text, its
// process, which resumed goes on from the failure; the ensure: blocks run only then.
TEST(Handlers, AnErrorNoHandlerTakesSuspendsAndResumedGoesOn) {
    const jint session = startSession({.preloadSize = 64});
    // log is left undeclared so that the programs below can read it while this one is stopped. The
    // handler is for another class and does not take the error.
    Outcome ran = run(session,
                      "log := OrderedCollection new. [[(1 / 0) + 1] ensure: [log add: 2]] on: KeyNotFound do: "
                      "[:e | 0]");
    ASSERT_EQ(ran.shown, "error 4032: division by zero: 1 / 0");
    // Still empty: the process has stopped at the failure but has not been unwound, so its ensure:
    // block has not run.
    EXPECT_EQ(answerOf(session, "log"), "an OrderedCollection()");
    // 41 stands in for 1 / 0 and the + 1 makes 42. Only now does the receiver end, which runs the
    // ensure: block and puts the 2 into log.
    EXPECT_EQ(table().ZafResume(static_cast<OopType>(ran.error.context), store::intOop(41), 0, 0), store::intOop(42));
    EXPECT_EQ(answerOf(session, "log"), "an OrderedCollection(2)");
    // Passed to no one: resumed, pass answers the value and the handler goes on.
    ran = run(session, "[(1 / 0) + 1] on: ZeroDivide do: [:e | e pass + 100]");
    ASSERT_EQ(ran.shown, "error 4032: division by zero: 1 / 0");
    // The 1 becomes the answer of pass within the handler, which adds 100. The + 1 in the receiver
    // plays no part.
    EXPECT_EQ(table().ZafResume(static_cast<OopType>(ran.error.context), store::intOop(1), 0, 0), store::intOop(101));
    // Failed inside a handler: resumed, the failed send there answers the value.
    ran = run(session, "[1 / 0] on: ZeroDivide do: [:e | (nil foo) + 1]");
    // The number is that of the second error, raised by the handler itself, and not the division
    // that called the handler.
    ASSERT_EQ(ran.error.number, 4031) << ran.shown;
    // 6 replaces the failed nil foo, and the handler goes on to answer 6 + 1 = 7.
    EXPECT_EQ(table().ZafResume(static_cast<OopType>(ran.error.context), store::intOop(6), 0, 0), store::intOop(7));
    // Still handled after the resume: a second failure finds the same handler.
    ran = run(session, "[(nil foo) + (1 / 0)] on: ZeroDivide do: [:e | 'handled']");
    ASSERT_EQ(ran.error.number, 4031) << ran.shown;
    // The 6 replaces nil foo; then 1 / 0 is evaluated and fails in turn, and the handler set up
    // before the stop takes it.
    EXPECT_EQ(store::printed(table().ZafResume(static_cast<OopType>(ran.error.context), store::intOop(6), 0, 0)),
              "'handled'");
}

// The guards of an execution and the errors that end a transaction's attempt are no handler's:
// the step limit, and a commit's conflict, which leaves no process to resume.
TEST(Handlers, TheStepLimitAndACommitConflictAreNoHandlers) {
    const jint first = startSession({.preloadSize = 64});
    zafStandInSettings()->executionStepLimit = 100000;
    // If the handler could take the step limit, retry would start the endless loop again each time
    // and the test would not end.
    Outcome ran = run(first, "[[true] whileTrue] on: Error do: [:e | e retry]");
    // Put back before the check, so that the programs below run without a limit.
    zafStandInSettings()->executionStepLimit = 0;
    EXPECT_EQ(ran.shown, "error 4043: execution step limit reached: more than 100000 steps");
    const jint second = loginTo("local");
    // The first session commits a value and so begins to see the store as it is after this commit.
    EXPECT_EQ(shown(first, "Globals at: #shared put: 1. System commit"), "true");
    // The abort gives the second session a fresh view that includes the 1; its own change then
    // commits without a conflict.
    EXPECT_EQ(shown(second, "System abort. Globals at: #shared put: 2. System commit"), "true");
    // The first session has not seen the second one's commit, so its change to the same key
    // collides. The handler is for Error, yet the conflict must get past it.
    ran = run(first, "Globals at: #shared put: 3. [System commit] on: Error do: [:e | 'caught']");
    EXPECT_EQ(ran.error.number, 4040) << ran.shown;
    // A nil context says that there is no process to resume, unlike the failures in the tests
    // above.
    EXPECT_EQ(ran.error.context, static_cast<jlong>(store::kNil));
    // After the abort the first session sees the committed 2; its own 3 is gone.
    EXPECT_EQ(shown(first, "System abort. Globals at: #shared"), "2");
}

// A handler around a long loop holds across the slices the loop runs in, and so do its resume
// and its ensure: blocks; the exception it holds survives the collections in between.
TEST(Handlers, HandlersHoldAcrossTheSlicesOfALongExecution) {
    const jint session = startSession({.preloadSize = 64});
    // Collects between the slices, so an exception or handler that the execution failed to hold on
    // to would be lost along the way.
    zafStandInSettings()->collectEagerly = 1;
    jni()->PushLocalFrame(16);
    jobject exc = newException();
    jobject result = newReport();
    // The loop fails at 100000, 200000, 300000 and 400000, and is resumed with 1000 each time, so
    // s ends at 400000 + 4 * 1000 = 404000. The handler runs a long loop of its own before it
    // resumes, so slices end inside the handler too. The ensure: block logs s once, when the loop
    // is over; an early run would have logged a smaller number.
    ASSERT_EQ(executeStr(session,
                         jstr("| s log | s := 0. log := OrderedCollection new. "
                              "[[1 to: 400000 do: [:i | s := s + 1. i \\\\ 100000 = 0 ifTrue: [s := s + (i / 0)]]] "
                              "ensure: [log add: s]] on: ZeroDivide do: [:e | "
                              "1 to: 100000 do: [:k | k]. e resume: 1000]. {s. log first}"),
                         exc),
              0);
    int polls = 0;
    jint code;
    while ((code = nbEnd(session, result, exc)) == 1) ++polls;
    ASSERT_EQ(code, 0);
    zafStandInSettings()->collectEagerly = 0;
    EXPECT_EQ(store::printed(static_cast<OopType>(longField(result, "oop"))), "(404000 404000)");
    // Confirms that the work really was spread over many slices; in one slice the handlers would
    // have had nothing to survive.
    EXPECT_GT(polls, 10);
    jni()->PopLocalFrame(nullptr);
}

// After a semicolon the message goes to the receiver of the last message before the first
// semicolon, not to that message's answer. In 3 + 4; * 10 that receiver is 3, so the answer is 30
// and not 70. In 3 printString size; + 1 the last message is size, whose receiver is a string,
// hence the error. The whole answers what its last message answers, so without yourself a cascade
// of add: gives the last element.
TEST(Cascades, EachMessageGoesToTheReceiverOfTheFirstPartsLast) {
    // A cascade in parentheses is complete in itself: the inner collection of 2 and 3 is added as
    // one element, so c has size 2. The parse errors point at the semicolon when nothing was sent
    // before it, as in position 2 of "3; foo", and otherwise at the place where the next message
    // should begin, which for "3 foo;" is one past its six characters.
    expectAnswers({
        {"OrderedCollection new add: 1; add: 2; yourself", "an OrderedCollection(1 2)"},
        {"(OrderedCollection new add: 1; add: 2; yourself) size", "2"},
        {"OrderedCollection new add: 1; add: 2", "2"},
        {"| a | a := Array new: 2. a at: 1 put: 5; at: 2 put: 6. a", "(5 6)"},
        {"(Array new: 2) at: 1 put: 5; at: 2 put: 6; yourself", "(5 6)"},
        {"3 + 4; * 10", "30"},
        {"3 printString size; + 1", "error 4031: message not understood: String does not understand #+"},
        {"OrderedCollection new add: 3; yourself; size", "1"},
        {"| w | w := WriteStream on: String new. w nextPutAll: 'a'; print: 2; nextPutAll: 'b'. w contents", "'a2b'"},
        {"| c | c := OrderedCollection new. c add: 1; add: (OrderedCollection new add: 2; add: 3; yourself). c size",
         "2"},
        {"| c | c := OrderedCollection new. #(1 2) do: [:x | c add: x; add: x * 10]. c",
         "an OrderedCollection(1 10 2 20)"},
        {"(Error new messageText: 'cascaded'; yourself) messageText", "'cascaded'"},
        {"x := OrderedCollection new add: 7; yourself. x", "an OrderedCollection(7)"},
        {"3; foo", "error 4030: parse error: position 2: a cascade needs a message before ';'"},
        {"3 foo;", "error 4030: parse error: position 7: expected a message after ';'"},
        {"3 foo; 4", "error 4030: parse error: position 8: expected a message after ';'"},
        {"#(1 2); size", "error 4030: parse error: position 7: a cascade needs a message before ';'"},
    });
}
