package com.tesmar.tovizaf.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * docs/java.md's examples cannot drift: each java block on the page is a file of
 * docs/examples/, every file is on the page, and each example, run in a JVM of its own with
 * -Xcheck:jni, prints exactly the text block that follows it.
 */
class DocExamplesTest {
    private static final Path PAGE = Path.of(System.getProperty("tovizaf.docs.page"));
    private static final Path EXAMPLES = Path.of(System.getProperty("tovizaf.docs.examples"));
    private static final String CLASS_PATH = System.getProperty("tovizaf.docs.classpath");
    private static final String PACKAGE = "com.tesmar.tovizaf.examples.";
    private static final Pattern BLOCK = Pattern.compile("```(\\w+)\\n(.*?)```", Pattern.DOTALL);
    private static final Pattern CLASS_NAME = Pattern.compile("public final class (\\w+)");

    @TempDir Path folder;

    /** An example as the page shows it: its source, and what it prints. */
    record Example(String name, String source, String output) {
        @Override
        public String toString() {
            return name;
        }
    }

    static List<Example> examples() {
        String page = read(PAGE);
        List<Example> examples = new ArrayList<>();
        Matcher block = BLOCK.matcher(page);
        while (block.find()) {
            if (!block.group(1).equals("java")) continue;
            String source = block.group(2);
            Matcher name = CLASS_NAME.matcher(source);
            assertTrue(name.find(), "a java block without its class:\n" + source);
            assertTrue(block.find() && block.group(1).equals("text"), name.group(1) + " has no output block after it");
            examples.add(new Example(name.group(1), source, block.group(2)));
        }
        return examples;
    }

    private static String read(Path path) {
        try {
            return Files.readString(path, StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    @Test
    void everyExampleFileIsOnThePageOnce() throws IOException {
        TreeSet<String> files = new TreeSet<>();
        try (Stream<Path> listing = Files.list(EXAMPLES)) {
            listing.map(p -> p.getFileName().toString()).filter(n -> n.endsWith(".java"))
                    .forEach(n -> files.add(n.substring(0, n.length() - ".java".length())));
        }
        List<String> shown = examples().stream().map(Example::name).toList();
        assertEquals(new TreeSet<>(shown).size(), shown.size(), "an example shown twice: " + shown);
        assertEquals(files, new TreeSet<>(shown));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("examples")
    void thePageShowsTheFile(Example example) {
        assertEquals(read(EXAMPLES.resolve(example.name() + ".java")), example.source());
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("examples")
    void theExamplePrintsWhatThePageShows(Example example) throws Exception {
        Path java = Path.of(System.getProperty("java.home"), "bin", "java");
        List<String> command = new ArrayList<>(List.of(java.toString(), "-Xcheck:jni"));
        // The loader's settings and the library path of this JVM, so that the example loads the same natives.
        for (Map.Entry<String, String> property : loaderProperties().entrySet())
            command.add("-D" + property.getKey() + "=" + property.getValue());
        command.addAll(List.of("-cp", CLASS_PATH, PACKAGE + example.name()));
        // In an empty folder, where an example's database file is new.
        Process process = new ProcessBuilder(command).directory(folder.toFile()).redirectErrorStream(true).start();
        String printed = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(process.waitFor(2, TimeUnit.MINUTES), example.name() + " did not end");
        System.out.print(printed);  // ctest fails on any JVM warning in it as well
        assertFalse(printed.contains("WARNING"), printed);
        assertEquals(0, process.exitValue(), printed);
        assertEquals(example.output(), printed);
    }

    private static Map<String, String> loaderProperties() {
        Map<String, String> properties = new LinkedHashMap<>();
        String libraryPath = System.getProperty("java.library.path");
        if (libraryPath != null) properties.put("java.library.path", libraryPath);
        for (String name : System.getProperties().stringPropertyNames()) {
            if (name.startsWith("tovizaf.") && !name.startsWith("tovizaf.docs.")) {
                properties.put(name, System.getProperty(name));
            }
        }
        return properties;
    }
}
