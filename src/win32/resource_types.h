/* Resource types of our own, shared by the resource script and the code: #define lines only. */
#ifndef NODEWRIGHT_RESOURCE_TYPES_H
#define NODEWRIGHT_RESOURCE_TYPES_H

/* The initial entries of a dialog's list controls, stored under the dialog's identifier. */
#define RT_DIALOG_ENTRIES 240

#endif
