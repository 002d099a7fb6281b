// The shape of the text tables: nested records whose leaves are texts.

/** One language's version of a namespace: each member is a text or a group of further members. */
export interface TextTree {
  readonly [name: string]: string | TextTree;
}

/** The same keys and groups as T, every leaf a text: what the English and Korean versions must match. */
export type TextShape<T> = { readonly [K in keyof T]: T[K] extends string ? string : TextShape<T[K]> };
