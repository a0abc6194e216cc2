// Compiled by the layer checks with one framework header forced in front
// (-include) and only the include folders of one layer: whether that layer
// can see the header.
