/** A client in a module of its own, with tovizaf.jar on the module path as com.tesmar.tovizaf. */
module tovizaf.app {
    requires com.tesmar.tovizaf;
}
