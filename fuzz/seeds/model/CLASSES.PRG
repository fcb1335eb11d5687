#include "hbclass.ch"
# include 'local.ch'
#define TWICE(x) ((x) * 2)

CREATE CLASS TShape FROM TBase, TObj
   VAR nTop INIT 0
   CLASSDATA nCount
   METHOD New( n ) CONSTRUCTOR
   METHOD Area() INLINE ::Width() * TWICE( 2 )
   ACCESS Width
   DESTRUCTOR Done
ENDCLASS

METHOD New( n ) CLASS TShape
   ::nTop := n
   ::Area()
   RETURN Self

METHOD PROCEDURE Done() CLASS TShape
   RETURN

PROCEDURE Main()
   LOCAL o := TShape():New( 1 ), h := { => }
   ON ERROR DO ErrH WITH ProcName(), Msg()
   IF ( o:Area() > 0 )
      MENU TO nPick
   ELSEIF ( nPick == 0 )
      RUN ( cCmd )
   ENDIF
   SELECT 2
   USE Ref NEW
   SELECT B
   REPLACE &cFld WITH B->RefNo
   ? &cAlias.suffix, hb_ntos( 1 ), AChoice( 1, 1, 5, 5, a, , "UDF" )
   RETURN NIL
