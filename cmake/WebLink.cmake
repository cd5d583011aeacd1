# How a program for the browser is linked: the game and the bench's bare window alike.
#
# The optimiser that runs over the linked program puts every function that has one caller into
# that caller, however large. So merged, HarfBuzz's shaper was one function of 35 KB. The browser
# compiles a hot function again with its optimising compiler, and for that one it needed 12 MB at
# once, the first time the game's win box came up: the tab's peak memory. A function larger than
# 500 of the optimiser's expressions now keeps a body of its own. The program grows by 0.05 %.
#
# That optimiser runs for size first (-Oz, 0.7 % smaller after gzip than -Os), and the runtime
# is the page's alone: none of the code a worker or Node would need.
function(tulvo_web_link target)
    target_link_options(${target} PRIVATE
        -Oz
        "-sENVIRONMENT=web"
        "-sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=500")
endfunction()
