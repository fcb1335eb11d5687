#include "a.ch"
# include <b.ch>
#include 'c.ch'
#define IF x
#define TWICE(x) ((x)*2)
FUNCTION Main()
  LOCAL n := TWICE(1) + ;
     "str" + Foo( /* c */ n, ;
     @Bar() )
  STORE 1 TO m->v
  ? ACHOICE(1,2,3,4,a,.T.,"pick")
  RUN (cCmd)
RETURN NIL
USE cust
REPLACE name WITH "x"
REPLACE c->name WITH 1
APPEND BLANK
DELETE FILE x
DELE FOR .T.
RECALL ALL
ZAP IN cust
PACK
INSERT INTO items
UPDATE ON a FROM b REPLACE c WITH d
x := {|a, b| a + b}
? SUBS("abc", 2) + Self
